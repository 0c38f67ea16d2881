// tsv_host_probe: the sound files of the host tests. It writes the impulse a host
// plays through the plug-in, and finds the dry impulse and its first echo in what
// the host recorded, so that a test can compare them with `tessivar render`.
//
//   tsv_host_probe impulse OUT.wav RATE FRAMES AT   stereo float, 1.0 at frame AT in both channels
//   tsv_host_probe echoes FILE.wav                  per channel: dry frame, echo frame, offset, levels
//   tsv_host_probe compare HOST.wav REFERENCE.wav   the echo offsets and levels agree (exit 0) or not (1)
//   tsv_host_probe equal A.wav B.wav                every sample of A equals B's (exit 0) or not (1)
//   tsv_host_probe near A.wav B.wav LIMIT [SHIFT]   no sample of A (from frame SHIFT on) is further than
//                                                   LIMIT from B's (exit 0) or one is (1)
//
// A dry impulse is the first sample whose magnitude reaches kThreshold; its echo is
// the loudest sample from kGuard frames after it on, up to the next quiet stretch.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr float kThreshold = 0.01f;
constexpr long kGuard = 32;
// Levels of host and reference may differ by what a host's sample format conversions
// round away (GStreamer and ecasound pass floats; 16-bit integer would differ more).
constexpr float kLevelTolerance = 1e-3f;

struct Sound {
    int rate = 0;
    std::vector<float> left, right;
};

std::optional<Sound> read_sound(const char* path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (!file) {
        std::fprintf(stderr, "tsv_host_probe: cannot read %s: %s\n", path, sf_strerror(nullptr));
        return std::nullopt;
    }
    std::vector<float> frames(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    const sf_count_t got = sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    Sound sound;
    sound.rate = info.samplerate;
    for (sf_count_t f = 0; f < got; ++f) {
        const std::size_t at = static_cast<std::size_t>(f) * static_cast<std::size_t>(info.channels);
        sound.left.push_back(frames[at]);
        sound.right.push_back(info.channels > 1 ? frames[at + 1] : frames[at]);
    }
    return sound;
}

struct Echo {
    long dry = -1;
    long echo = -1;
    float dry_level = 0.0f;
    float echo_level = 0.0f;
    long offset() const { return echo - dry; }
};

Echo find_echo(const std::vector<float>& samples) {
    Echo e;
    const long n = static_cast<long>(samples.size());
    long i = 0;
    while (i < n && std::fabs(samples[i]) < kThreshold) ++i;
    if (i == n) return e;
    e.dry = i;
    e.dry_level = samples[i];
    // The dry impulse may be smeared over a few samples by a host's resampler: the
    // echo search starts after the guard and after the dry part has gone quiet.
    i += kGuard;
    while (i < n && std::fabs(samples[i]) >= kThreshold) ++i;
    while (i < n && std::fabs(samples[i]) < kThreshold) ++i;
    if (i == n) return e;
    long best = i;
    for (long j = i; j < n && j < i + kGuard; ++j)
        if (std::fabs(samples[j]) > std::fabs(samples[best])) best = j;
    e.echo = best;
    e.echo_level = samples[best];
    return e;
}

void print_echo(const char* channel, const Echo& e) {
    std::printf("%s dry=%ld echo=%ld offset=%ld dry_level=%.6f echo_level=%.6f\n", channel, e.dry, e.echo,
                e.echo >= 0 ? e.offset() : -1L, e.dry_level, e.echo_level);
}

int impulse(const char* path, int rate, long frames, long at) {
    if (rate <= 0 || frames <= 0 || at < 0 || at >= frames) {
        std::fprintf(stderr, "tsv_host_probe: impulse needs RATE > 0 and 0 <= AT < FRAMES\n");
        return 2;
    }
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path, SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "tsv_host_probe: cannot write %s: %s\n", path, sf_strerror(nullptr));
        return 2;
    }
    std::vector<float> data(static_cast<std::size_t>(frames) * 2, 0.0f);
    data[static_cast<std::size_t>(at) * 2] = 1.0f;
    data[static_cast<std::size_t>(at) * 2 + 1] = 1.0f;
    const bool ok = sf_writef_float(file, data.data(), frames) == frames;
    sf_close(file);
    return ok ? 0 : 2;
}

int echoes(const char* path) {
    const auto sound = read_sound(path);
    if (!sound) return 2;
    print_echo("L", find_echo(sound->left));
    print_echo("R", find_echo(sound->right));
    return 0;
}

bool agree(const char* channel, const Echo& host, const Echo& reference) {
    print_echo((std::string(channel) + " host     ").c_str(), host);
    print_echo((std::string(channel) + " reference").c_str(), reference);
    if (host.dry < 0 || host.echo < 0) {
        std::printf("%s: no dry impulse and echo in the host's output\n", channel);
        return false;
    }
    if (reference.echo < 0) {
        std::printf("%s: no echo in the reference\n", channel);
        return false;
    }
    bool ok = true;
    if (host.offset() != reference.offset()) {
        std::printf("%s: the echo comes %ld frames after the dry impulse, the reference puts it at %ld\n", channel,
                    host.offset(), reference.offset());
        ok = false;
    }
    if (std::fabs(host.echo_level - reference.echo_level) > kLevelTolerance ||
        std::fabs(host.dry_level - reference.dry_level) > kLevelTolerance) {
        std::printf("%s: the levels differ from the reference\n", channel);
        ok = false;
    }
    return ok;
}

int compare(const char* host_path, const char* reference_path) {
    const auto host = read_sound(host_path);
    const auto reference = read_sound(reference_path);
    if (!host || !reference) return 2;
    if (host->rate != reference->rate) {
        std::printf("sample rates differ: %d and %d\n", host->rate, reference->rate);
        return 1;
    }
    const bool left = agree("L", find_echo(host->left), find_echo(reference->left));
    const bool right = agree("R", find_echo(host->right), find_echo(reference->right));
    return left && right ? 0 : 1;
}

int equal(const char* a_path, const char* b_path) {
    const auto a = read_sound(a_path);
    const auto b = read_sound(b_path);
    if (!a || !b) return 2;
    if (a->left.size() != b->left.size()) {
        std::printf("lengths differ: %zu and %zu frames\n", a->left.size(), b->left.size());
        return 1;
    }
    for (std::size_t i = 0; i < a->left.size(); ++i) {
        if (std::memcmp(&a->left[i], &b->left[i], sizeof(float)) != 0 ||
            std::memcmp(&a->right[i], &b->right[i], sizeof(float)) != 0) {
            std::printf("the files part at frame %zu: %.9g %.9g and %.9g %.9g\n", i, a->left[i], a->right[i],
                        b->left[i], b->right[i]);
            return 1;
        }
    }
    std::printf("%zu frames, identical\n", a->left.size());
    return 0;
}

// The largest difference of two files' samples, A's frame i + shift against B's frame i
// over the frames both have, at most `limit` (exit 0) or not (1).
int near(const char* a_path, const char* b_path, double limit, long shift) {
    const auto a = read_sound(a_path);
    const auto b = read_sound(b_path);
    if (!a || !b) return 2;
    if (a->left.size() != b->left.size() || shift < 0 || std::size_t(shift) >= a->left.size()) {
        std::printf("lengths differ (%zu and %zu frames) or the shift %ld does not fit\n", a->left.size(),
                    b->left.size(), shift);
        return 1;
    }
    double largest = 0.0;
    std::size_t at = 0;
    const std::size_t frames = a->left.size() - std::size_t(shift);
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t j = i + std::size_t(shift);
        const double d = std::max(std::fabs(double(a->left[j]) - b->left[i]), std::fabs(double(a->right[j]) - b->right[i]));
        if (!(d <= largest)) {
            largest = d;
            at = i;
        }
    }
    std::printf("%zu frames, largest difference %.3g at frame %zu\n", frames, largest, at);
    return largest <= limit ? 0 : 1;
}

int usage() {
    std::fprintf(stderr,
                 "usage: tsv_host_probe impulse OUT.wav RATE FRAMES AT\n"
                 "       tsv_host_probe echoes FILE.wav\n"
                 "       tsv_host_probe compare HOST.wav REFERENCE.wav\n"
                 "       tsv_host_probe equal A.wav B.wav\n"
                 "       tsv_host_probe near A.wav B.wav LIMIT [SHIFT]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string command = argv[1];
    if (command == "impulse" && argc == 6)
        return impulse(argv[2], std::atoi(argv[3]), std::atol(argv[4]), std::atol(argv[5]));
    if (command == "echoes" && argc == 3) return echoes(argv[2]);
    if (command == "compare" && argc == 4) return compare(argv[2], argv[3]);
    if (command == "equal" && argc == 4) return equal(argv[2], argv[3]);
    if (command == "near" && (argc == 5 || argc == 6))
        return near(argv[2], argv[3], std::atof(argv[4]), argc == 6 ? std::atol(argv[5]) : 0);
    return usage();
}
