#pragma once
// A JACK client for host tests: it plays an impulse into a plug-in's stereo input
// once per period and records what comes back, so a test can read the plug-in's
// response to the latest impulse. The process callback only copies into buffers
// allocated beforehand.
#include <jack/jack.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tsv::editor::test {

class JackProbe {
public:
    // Connects to the named server (null when it does not answer). Records up to
    // seconds of audio.
    static std::unique_ptr<JackProbe> open(const std::string& server, std::size_t periodFrames, double seconds);
    ~JackProbe();
    JackProbe(const JackProbe&) = delete;
    JackProbe& operator=(const JackProbe&) = delete;

    double sampleRate() const { return rate_; }
    // Connects the probe's outputs to the client's in_l/in_r and its out_l/out_r back.
    bool connectTo(const std::string& client);
    // A channel's (0 left, 1 right) response to the latest impulse that has fully come
    // back, taken after `afterFrames` have been recorded; empty until one has.
    std::vector<float> responseAfter(std::size_t afterFrames, int channel = 0) const;
    std::size_t framesRecorded() const { return frames_.load(); }
    // Seconds from the impulse's own return to the strongest later sample.
    static double echoSeconds(const std::vector<float>& response, double rate);

private:
    JackProbe() = default;
    static int process(jack_nframes_t frames, void* self);

    jack_client_t* client_ = nullptr;
    jack_port_t* out_[2] = {};
    jack_port_t* in_[2] = {};
    std::size_t period_ = 0;
    double rate_ = 48000.0;
    std::vector<float> recorded_[2];
    std::atomic<std::size_t> frames_{0};
};

}  // namespace tsv::editor::test
