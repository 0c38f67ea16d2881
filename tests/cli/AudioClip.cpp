/*
 * Turns one vector per channel into the interleaved frames that SoundFile takes, and back. Saving
 * and loading share one layout: sample i of channel c sits at i * channels + c, so in stereo,
 * frame 3 of channel 1 is element 7.
 */
#include "tests/cli/AudioClip.h"

#include "cli/SoundFile.h"

namespace tsv::test {

AudioClip::AudioClip(int rate, int channel_count, std::size_t frames)
    : sample_rate(rate), channels(static_cast<std::size_t>(channel_count), std::vector<float>(frames, 0.0f)) {}

void AudioClip::save(const std::string& path, int format) const {
    const int n = static_cast<int>(channels.size());
    auto file = cli::SoundFile::create(path, sample_rate, n, format);
    // The length comes from channel 0 alone, so no other channel may be shorter.
    std::vector<float> interleaved(frames() * channels.size());
    for (std::size_t i = 0; i < frames(); ++i)
        for (std::size_t c = 0; c < channels.size(); ++c) interleaved[i * channels.size() + c] = channels[c][i];
    file.write(interleaved.data(), static_cast<std::int64_t>(frames()));
    file.close();
}

AudioClip AudioClip::load(const std::string& path) {
    auto file = cli::SoundFile::open_read(path);
    const auto n = static_cast<std::size_t>(file.channels());
    std::vector<float> interleaved(static_cast<std::size_t>(file.frames()) * n);
    const auto got = static_cast<std::size_t>(file.read(interleaved.data(), file.frames()));
    // Sized by the frames really read, so a short read leaves no silent padding.
    AudioClip clip(file.sample_rate(), file.channels(), got);
    for (std::size_t i = 0; i < got; ++i)
        for (std::size_t c = 0; c < n; ++c) clip.channels[c][i] = interleaved[i * n + c];
    return clip;
}

int AudioClip::format_of(const std::string& path) { return cli::SoundFile::open_read(path).format(); }

}  // namespace tsv::test
