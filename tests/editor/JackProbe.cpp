/*
 * Plays a 0.5 impulse on both outputs at each multiple of the period and records the inputs under
 * the same frame index, so a response can be cut out by arithmetic alone. The JACK thread fills
 * the buffers and then publishes the frame count; the reading side loads that count before it
 * touches the samples. A caller opens the probe, connects it to a client, waits for enough frames,
 * then takes a response and can measure its echo.
 */
#include "tests/editor/JackProbe.h"

#include <algorithm>
#include <cmath>

namespace tsv::editor::test {

std::unique_ptr<JackProbe> JackProbe::open(const std::string& server, std::size_t periodFrames, double seconds) {
    jack_status_t status{};
    // JackNoStartServer makes the open fail when the server isn't running instead of launching
    // one; JackServerName makes JACK read the extra server argument.
    jack_client_t* client = jack_client_open("tsvprobe", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                             &status, server.c_str());
    if (client == nullptr) return nullptr;
    std::unique_ptr<JackProbe> probe(new JackProbe());
    // From here the probe owns the client, so the early null returns below close it through the
    // destructor.
    probe->client_ = client;
    probe->period_ = periodFrames;
    probe->rate_ = jack_get_sample_rate(client);
    // Sized before activation, because the callback may run as soon as the client is active and
    // must not allocate.
    for (auto& r : probe->recorded_) r.assign(static_cast<std::size_t>(seconds * probe->rate_), 0.0f);
    const char* names[2] = {"l", "r"};
    for (int c = 0; c < 2; ++c) {
        probe->out_[c] = jack_port_register(client, (std::string("out_") + names[c]).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                            JackPortIsOutput, 0);
        probe->in_[c] = jack_port_register(client, (std::string("in_") + names[c]).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                           JackPortIsInput, 0);
        if (probe->out_[c] == nullptr || probe->in_[c] == nullptr) return nullptr;
    }
    jack_set_process_callback(client, &JackProbe::process, probe.get());
    if (jack_activate(client) != 0) return nullptr;
    return probe;
}

JackProbe::~JackProbe() {
    if (client_ != nullptr) {
        // Stops the callback before the buffers it writes to are destroyed.
        jack_deactivate(client_);
        jack_client_close(client_);
    }
}

int JackProbe::process(jack_nframes_t frames, void* arg) {
    auto* self = static_cast<JackProbe*>(arg);
    // Only this callback writes the count, so a relaxed load is enough here.
    const std::size_t at = self->frames_.load(std::memory_order_relaxed);
    auto* outL = static_cast<float*>(jack_port_get_buffer(self->out_[0], frames));
    auto* outR = static_cast<float*>(jack_port_get_buffer(self->out_[1], frames));
    const auto* inL = static_cast<const float*>(jack_port_get_buffer(self->in_[0], frames));
    const auto* inR = static_cast<const float*>(jack_port_get_buffer(self->in_[1], frames));
    const std::size_t capacity = self->recorded_[0].size();
    for (jack_nframes_t i = 0; i < frames; ++i) {
        const float impulse = ((at + i) % self->period_) == 0 ? 0.5f : 0.0f;
        outL[i] = impulse;
        outR[i] = impulse;
        if (at + i < capacity) {
            self->recorded_[0][at + i] = inL[i];
            self->recorded_[1][at + i] = inR[i];
        }
    }
    // The release store comes after the samples, so a reader that sees the new count also sees
    // them. The count stops at the capacity.
    self->frames_.store(std::min(at + frames, capacity), std::memory_order_release);
    return 0;
}

bool JackProbe::connectTo(const std::string& client) {
    const std::string me = jack_get_client_name(client_);
    return jack_connect(client_, (me + ":out_l").c_str(), (client + ":in_l").c_str()) == 0 &&
           jack_connect(client_, (me + ":out_r").c_str(), (client + ":in_r").c_str()) == 0 &&
           jack_connect(client_, (client + ":out_l").c_str(), (me + ":in_l").c_str()) == 0 &&
           jack_connect(client_, (client + ":out_r").c_str(), (me + ":in_r").c_str()) == 0;
}

std::vector<float> JackProbe::responseAfter(std::size_t afterFrames, int channel) const {
    const std::vector<float>& recorded = recorded_[channel != 0 ? 1 : 0];
    const std::size_t done = frames_.load(std::memory_order_acquire);
    // Impulses start at multiples of the period; the response runs to the next one.
    if (done < period_) return {};
    // Picks the last complete period. With a period of 48000 and 150000 frames done, start is (3 -
    // 1) * 48000 = 96000 and the slice ends before 144000. The check above also keeps the
    // subtraction from wrapping below zero.
    const std::size_t start = (done / period_ - 1) * period_;
    // The impulse itself must have been played at or after afterFrames, or the result is empty.
    if (start < afterFrames) return {};
    return std::vector<float>(recorded.begin() + static_cast<long>(start), recorded.begin() + static_cast<long>(start + period_));
}

double JackProbe::echoSeconds(const std::vector<float>& r, double rate) {
    if (r.empty()) return -1.0;
    // The impulse comes back within the first block or two (the dry part of the mix).
    const std::size_t guard = std::min<std::size_t>(r.size(), static_cast<std::size_t>(rate * 0.02));
    std::size_t dry = 0;
    for (std::size_t i = 0; i < guard; ++i)
        if (std::fabs(r[i]) > std::fabs(r[dry])) dry = i;
    std::size_t echo = guard;
    for (std::size_t i = guard; i < r.size(); ++i)
        if (std::fabs(r[i]) > std::fabs(r[echo])) echo = i;
    // No samples beyond the guard, or nothing there reaching 1e-4, means no echo. Otherwise a dry
    // peak at 256 and an echo at 24256 give 24000 / 48000 = 0.5 seconds.
    if (echo >= r.size() || std::fabs(r[echo]) < 1e-4f) return -1.0;
    return static_cast<double>(echo - dry) / rate;
}

}  // namespace tsv::editor::test
