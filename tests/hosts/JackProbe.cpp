// tsv_jack_probe: plays impulses into a JACK client and records what it sends back,
// for the tests of hosts that run the plug-in as a JACK client (jalv).
//
//   tsv_jack_probe OUT.wav SECONDS INTERVAL IN_L IN_R OUT_L OUT_R
//
// It connects its two outputs to the ports IN_L and IN_R and the ports OUT_L and
// OUT_R to its two inputs, then plays 1.0 on both channels every INTERVAL frames (the
// first at INTERVAL / 2) and records SECONDS of both inputs into OUT.wav (stereo
// float). Frame 0 of the file is the first frame played. The JACK server is the one
// JACK_DEFAULT_SERVER names. Exit status 4: the server reported an xrun while
// recording (a client missed a cycle, so the recording does not show the plug-in's
// timing); the caller records again.
#include <jack/jack.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Probe {
    jack_port_t* play[2] = {};
    jack_port_t* record[2] = {};
    std::vector<float> recorded[2];
    std::size_t frames_wanted = 0;
    std::size_t interval = 0;
    std::size_t position = 0;  // frames played and recorded, the audio thread's
    std::atomic<bool> done{false};
    std::atomic<int> xruns{0};
};

int xrun(void* arg) {
    auto& p = *static_cast<Probe*>(arg);
    if (!p.done.load(std::memory_order_acquire)) p.xruns.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

int process(jack_nframes_t frames, void* arg) {
    auto& p = *static_cast<Probe*>(arg);
    float* out[2];
    const float* in[2];
    for (int c = 0; c < 2; ++c) {
        out[c] = static_cast<float*>(jack_port_get_buffer(p.play[c], frames));
        in[c] = static_cast<const float*>(jack_port_get_buffer(p.record[c], frames));
    }
    for (jack_nframes_t f = 0; f < frames; ++f) {
        const std::size_t at = p.position + f;
        const bool impulse = at < p.frames_wanted && at % p.interval == p.interval / 2;
        for (int c = 0; c < 2; ++c) {
            out[c][f] = impulse ? 1.0f : 0.0f;
            if (at < p.frames_wanted) p.recorded[c][at] = in[c][f];
        }
    }
    p.position += frames;
    if (p.position >= p.frames_wanted) p.done.store(true, std::memory_order_release);
    return 0;
}

bool write_wav(const char* path, int rate, const Probe& p) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path, SFM_WRITE, &info);
    if (!file) return false;
    std::vector<float> interleaved(p.frames_wanted * 2);
    for (std::size_t f = 0; f < p.frames_wanted; ++f) {
        interleaved[2 * f] = p.recorded[0][f];
        interleaved[2 * f + 1] = p.recorded[1][f];
    }
    const auto frames = static_cast<sf_count_t>(p.frames_wanted);
    const bool ok = sf_writef_float(file, interleaved.data(), frames) == frames;
    sf_close(file);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 8) {
        std::fprintf(stderr, "usage: tsv_jack_probe OUT.wav SECONDS INTERVAL IN_L IN_R OUT_L OUT_R\n");
        return 2;
    }
    const double seconds = std::atof(argv[2]);
    const long interval = std::atol(argv[3]);
    if (!(seconds > 0.0 && seconds < 60.0) || interval < 2) {
        std::fprintf(stderr, "tsv_jack_probe: SECONDS must be in (0, 60) and INTERVAL at least 2\n");
        return 2;
    }
    jack_status_t status{};
    jack_client_t* client = jack_client_open("tsv_jack_probe", JackNoStartServer, &status);
    if (!client) {
        std::fprintf(stderr, "tsv_jack_probe: no JACK server (status 0x%x)\n", static_cast<unsigned>(status));
        return 3;
    }
    const int rate = static_cast<int>(jack_get_sample_rate(client));
    Probe probe;
    probe.frames_wanted = static_cast<std::size_t>(seconds * rate);
    probe.interval = static_cast<std::size_t>(interval);
    for (int c = 0; c < 2; ++c) {
        probe.recorded[c].assign(probe.frames_wanted, 0.0f);
        probe.play[c] = jack_port_register(client, c == 0 ? "play_l" : "play_r", JACK_DEFAULT_AUDIO_TYPE,
                                           JackPortIsOutput, 0);
        probe.record[c] = jack_port_register(client, c == 0 ? "record_l" : "record_r", JACK_DEFAULT_AUDIO_TYPE,
                                             JackPortIsInput, 0);
        if (!probe.play[c] || !probe.record[c]) {
            std::fprintf(stderr, "tsv_jack_probe: cannot register ports\n");
            jack_client_close(client);
            return 3;
        }
    }
    jack_set_process_callback(client, process, &probe);
    jack_set_xrun_callback(client, xrun, &probe);
    int failures = 0;
    if (jack_activate(client) != 0) {
        std::fprintf(stderr, "tsv_jack_probe: cannot activate\n");
        jack_client_close(client);
        return 3;
    }
    // Ports connect only once the client is active; the first impulse comes INTERVAL / 2
    // frames in, long after that.
    for (int c = 0; c < 2; ++c) {
        if (jack_connect(client, jack_port_name(probe.play[c]), argv[4 + c]) != 0) ++failures;
        if (jack_connect(client, argv[6 + c], jack_port_name(probe.record[c])) != 0) ++failures;
    }
    if (failures) {
        std::fprintf(stderr, "tsv_jack_probe: cannot connect to %s %s %s %s\n", argv[4], argv[5], argv[6], argv[7]);
        jack_client_close(client);
        return 3;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * 4.0 + 10.0);
    while (!probe.done.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool finished = probe.done.load(std::memory_order_acquire);
    jack_deactivate(client);
    jack_client_close(client);
    if (!finished) {
        std::fprintf(stderr, "tsv_jack_probe: JACK did not run the probe for %.1f s\n", seconds);
        return 3;
    }
    if (!write_wav(argv[1], rate, probe)) {
        std::fprintf(stderr, "tsv_jack_probe: cannot write %s\n", argv[1]);
        return 3;
    }
    if (probe.xruns.load() > 0) {
        std::fprintf(stderr, "tsv_jack_probe: %d xruns while recording\n", probe.xruns.load());
        return 4;
    }
    return 0;
}
