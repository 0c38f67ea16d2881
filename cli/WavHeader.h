#pragma once
// The container of the tool's 32-bit float output. A WAV file's size fields hold at
// most 2^32 - 1 bytes; a longer output is written as RF64 (the same layout with 64-bit
// sizes in a "ds64" chunk), which libsndfile and most editors read. Since a render
// knows its length up front (input frames + tail), the choice is made before the
// first frame is written.
#include <cstdint>
#include <string>

namespace tsv::cli {

class WavHeader {
public:
    // Most frames a float WAV of this many channels holds, with room for the header
    // chunks libsndfile writes.
    static std::int64_t max_wav_frames(int channels);
    static bool needs_rf64(std::int64_t frames, int channels) { return frames > max_wav_frames(channels); }

    // The complete header of a float file of exactly `frames` frames, for an output
    // that cannot seek back (a pipe, a device): RIFF/WAVE with fmt, fact and data
    // chunks, or RF64 with ds64, fmt and data when needs_rf64. The samples follow it
    // as little-endian 32-bit floats, interleaved.
    static std::string float_stream(std::int64_t frames, int sample_rate, int channels);
};

}  // namespace tsv::cli
