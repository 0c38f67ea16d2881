#include "cli/WavHeader.h"

namespace tsv::cli {

namespace {

constexpr std::uint64_t kLargestSize = 0xFFFFFFFFull;
constexpr std::uint64_t kHeaderRoom = 1024;  // libsndfile's header is under 100 bytes

void put(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void put_format(std::string& out, int sample_rate, int channels) {
    out += "fmt ";
    put(out, 18, 4);
    put(out, 3, 2);  // IEEE float
    put(out, static_cast<std::uint64_t>(channels), 2);
    put(out, static_cast<std::uint64_t>(sample_rate), 4);
    put(out, static_cast<std::uint64_t>(sample_rate) * static_cast<std::uint64_t>(channels) * 4, 4);
    put(out, static_cast<std::uint64_t>(channels) * 4, 2);
    put(out, 32, 2);
    put(out, 0, 2);  // no extension
}

}  // namespace

std::int64_t WavHeader::max_wav_frames(int channels) {
    return static_cast<std::int64_t>((kLargestSize - kHeaderRoom) / (4 * static_cast<std::uint64_t>(channels)));
}

std::string WavHeader::float_stream(std::int64_t frames, int sample_rate, int channels) {
    const auto frame_count = static_cast<std::uint64_t>(frames < 0 ? 0 : frames);
    const std::uint64_t data = frame_count * 4 * static_cast<std::uint64_t>(channels);
    std::string out;
    if (!needs_rf64(frames, channels)) {
        out += "RIFF";
        put(out, 4 + 26 + 12 + 8 + data, 4);
        out += "WAVE";
        put_format(out, sample_rate, channels);
        out += "fact";
        put(out, 4, 4);
        put(out, frame_count, 4);
        out += "data";
        put(out, data, 4);
        return out;
    }
    out += "RF64";
    put(out, kLargestSize, 4);
    out += "WAVE";
    out += "ds64";
    put(out, 28, 4);
    put(out, 4 + 36 + 26 + 8 + data, 8);  // RIFF size: everything after the first 8 bytes
    put(out, data, 8);
    put(out, frame_count, 8);
    put(out, 0, 4);  // no table
    put_format(out, sample_rate, channels);
    out += "data";
    put(out, kLargestSize, 4);
    return out;
}

}  // namespace tsv::cli
