#pragma once
// The container of the tool's WAV output, float or integer samples, which the tool
// writes itself (libsndfile's float WAV lacks the format chunk's extension size, and
// readers such as sox warn). A WAV file's size fields hold at most 2^32 - 1 bytes; a
// longer output is written as RF64 (the same layout with 64-bit sizes in a "ds64"
// chunk), which libsndfile and most editors read. Since a render
// knows its length up front (input frames + tail), the choice is made before the
// first frame is written.
#include <cstdint>
#include <string>

namespace tsv::cli {

class WavHeader {
public:
    // Most frames a WAV of this many channels and bytes per sample (4: float) holds,
    // with room for the header chunks libsndfile writes.
    static std::int64_t max_wav_frames(int channels, int bytes_per_sample = 4);
    static bool needs_rf64(std::int64_t frames, int channels, int bytes_per_sample = 4) {
        return frames > max_wav_frames(channels, bytes_per_sample);
    }

    // The complete header of a float file of exactly `frames` frames, for an output
    // that cannot seek back (a pipe, a device): RIFF/WAVE with fmt, fact and data
    // chunks, or RF64 with ds64, fmt and data when needs_rf64. The samples follow it
    // as little-endian 32-bit floats, interleaved.
    static std::string float_stream(std::int64_t frames, int sample_rate, int channels) {
        return stream(frames, sample_rate, channels, 32);
    }
    // The same for 16- or 24-bit integer samples (bits 16, 24; 32 is float): a PCM
    // format chunk and no fact chunk. The samples follow as little-endian integers.
    static std::string stream(std::int64_t frames, int sample_rate, int channels, int bits) {
        return stream(frames, sample_rate, channels, bits, needs_rf64(frames, channels, bits / 8));
    }
    // The same as RF64 or as WAV, whatever the length: a file's header written again
    // with the frames it got keeps the size it had.
    static std::string stream(std::int64_t frames, int sample_rate, int channels, int bits, bool rf64);
};

}  // namespace tsv::cli
