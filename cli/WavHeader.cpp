/*
 * Builds WAV and RF64 headers as byte strings from a frame count known beforehand, and computes
 * how many frames plain WAV can hold. All sizes derive from the data size, so a header matches
 * only if exactly that many frames follow.
 */
#include "cli/WavHeader.h"

namespace tsv::cli {

namespace {

constexpr std::uint64_t kLargestSize = 0xFFFFFFFFull;
constexpr std::uint64_t kHeaderRoom = 1024;  // libsndfile's header is under 100 bytes

void put(std::string& out, std::uint64_t value, int bytes) {
    // Lowest byte first, as RIFF requires; bits beyond the requested width are dropped.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The format chunk: IEEE float with its (empty) extension size, or integer PCM. 26 or
// 24 bytes with the chunk header.
void put_format(std::string& out, int sample_rate, int channels, int bits) {
    const bool is_float = bits == 32;
    const std::uint64_t bytes = static_cast<std::uint64_t>(bits / 8);
    out += "fmt ";
    put(out, is_float ? 18 : 16, 4);
    // Format tag 3 is IEEE float, 1 is integer PCM.
    put(out, is_float ? 3 : 1, 2);
    put(out, static_cast<std::uint64_t>(channels), 2);
    put(out, static_cast<std::uint64_t>(sample_rate), 4);
    put(out, static_cast<std::uint64_t>(sample_rate) * static_cast<std::uint64_t>(channels) * bytes, 4);
    put(out, static_cast<std::uint64_t>(channels) * bytes, 2);
    put(out, static_cast<std::uint64_t>(bits), 2);
    if (is_float) put(out, 0, 2);  // no extension
}

}  // namespace

std::int64_t WavHeader::max_wav_frames(int channels, int bytes_per_sample) {
    return static_cast<std::int64_t>((kLargestSize - kHeaderRoom) /
                                     (static_cast<std::uint64_t>(bytes_per_sample) * static_cast<std::uint64_t>(channels)));
}

// With rf64 false, frames must stay within max_wav_frames, or the 32-bit sizes lose their upper
// bits.
std::string WavHeader::stream(std::int64_t frames, int sample_rate, int channels, int bits, bool rf64) {
    const bool is_float = bits == 32;
    const int bytes = bits / 8;
    const std::uint64_t format_size = is_float ? 26 : 24;
    const auto frame_count = static_cast<std::uint64_t>(frames < 0 ? 0 : frames);
    const std::uint64_t data = frame_count * static_cast<std::uint64_t>(bytes) * static_cast<std::uint64_t>(channels);
    std::string out;
    if (!rf64) {
        out += "RIFF";
        // Counts "WAVE", the format chunk, the fact chunk for float, the data chunk's header and
        // the samples. For 100 stereo float frames that is 4 + 26 + 12 + 8 + 800 = 850, in a file
        // of 858 bytes.
        put(out, 4 + format_size + (is_float ? 12 : 0) + 8 + data, 4);
        out += "WAVE";
        put_format(out, sample_rate, channels, bits);
        if (is_float) {
            out += "fact";
            put(out, 4, 4);
            put(out, frame_count, 4);
        }
        out += "data";
        put(out, data, 4);
        return out;
    }
    out += "RF64";
    // All ones tells the reader to take the real size from ds64; the data chunk below does the
    // same.
    put(out, kLargestSize, 4);
    out += "WAVE";
    out += "ds64";
    // Three 8-byte sizes and a 4-byte table length; with its 8-byte chunk header, ds64 accounts
    // for the 36 in the sum below.
    put(out, 28, 4);
    put(out, 4 + 36 + format_size + 8 + data, 8);  // RIFF size: everything after the first 8 bytes
    put(out, data, 8);
    put(out, frame_count, 8);
    put(out, 0, 4);  // no table
    put_format(out, sample_rate, channels, bits);
    out += "data";
    put(out, kLargestSize, 4);
    return out;
}

}  // namespace tsv::cli
