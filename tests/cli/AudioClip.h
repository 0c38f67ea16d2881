#pragma once
// A small in-memory audio signal for the tests: one vector per channel, saved to
// and loaded from sound files through the tool's own SoundFile.
#include <string>
#include <vector>

#include <sndfile.h>

namespace tsv::test {

struct AudioClip {
    int sample_rate = 8000;
    std::vector<std::vector<float>> channels;

    AudioClip() = default;
    AudioClip(int rate, int channel_count, std::size_t frames);

    std::size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }

    void save(const std::string& path, int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT) const;
    static AudioClip load(const std::string& path);
    // The format code of a file (SF_FORMAT_WAV | SF_FORMAT_FLOAT, ...).
    static int format_of(const std::string& path);
};

}  // namespace tsv::test
