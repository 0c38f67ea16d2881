// Denormal check of the effect: a loud passage with strong cross-feedback, then 60 s of
// silence while the delay, lattice, dynamics and tone-filter tails decay towards zero.
// If any recursive state sank into subnormal numbers, the silent blocks would cost many
// times the loud ones. The process leaves the FPU in its default mode (no flush-to-zero),
// as a host may.
//
// Prints the CPU time per 512-frame block of the loud passage, of the whole silence and
// of its slowest ten-second stretch, for each setting, and the ratios silence / loud.
// Exits with status 1 when the ratio of the whole silence reaches the limit (1.3) for a
// setting, or when a setting's tail has not decayed by the end of the silence.
//
// Usage: tsv_denormal_bench [--repeat N]   (default 3; the fastest run of each part counts)
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/EffectTessivar.h"
#include "platform/bundle/BundleRegistry.h"

namespace {

constexpr unsigned long kRate = 44100;
constexpr int kBlock = 512;
constexpr double kLoudSeconds = 10.0;
constexpr double kSilentSeconds = 60.0;
constexpr double kStretchSeconds = 10.0;
constexpr double kLimit = 1.3;
// Output magnitude below which a tail counts as decayed: the range of the tiny offsets.
constexpr float kDecayed = 1e-6f;

double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Setting {
    const char* name;
    float order;
    float feedback;
    float resonance;
};

struct Result {
    double loud = 0.0;       // seconds per block
    double silent = 0.0;     // seconds per block, whole silence
    double stretch = 0.0;    // seconds per block, slowest stretch of the silence
    float last_peak = 0.0f;  // largest output magnitude in the last silent block
};

Result run(const Setting& setting) {
    REGISTER_BUNDLE(TSV_RESOURCE_SOURCE_DIR);
    auto effect = std::make_unique<vx::EffectTessivar>();
    effect->set_sample_rate(kRate);
    effect->init(2);
    effect->set_parameter(42, setting.order);         // Filter Order
    effect->set_parameter(43, 0.02f);                 // Step Time: the filters keep stepping
    effect->set_parameter(2, 0.3f);                   // Delay L
    effect->set_parameter(3, 0.45f);                  // Delay R
    effect->set_parameter(6, setting.feedback);       // Feedback LL
    effect->set_parameter(7, 0.1f);                   // Feedback LR
    effect->set_parameter(8, -0.1f);                  // Feedback RL
    effect->set_parameter(9, setting.feedback);       // Feedback RR
    effect->set_parameter(12, setting.resonance);     // Resonance L
    effect->set_parameter(13, setting.resonance);     // Resonance R
    effect->set_parameter(26, 0.5f);                  // Sat L
    effect->set_parameter(27, 0.5f);                  // Sat R
    effect->set_parameter(45, 1.0f);                  // Mix: wet only

    std::vector<float> in_l(kBlock), in_r(kBlock), out_l(kBlock), out_r(kBlock);
    const float* inputs[2] = {in_l.data(), in_r.data()};
    float* outputs[2] = {out_l.data(), out_r.data()};
    unsigned seed = 2024u;
    auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    };

    Result result;
    const int loud_blocks = static_cast<int>(kLoudSeconds * kRate / kBlock);
    double start = thread_seconds();
    for (int b = 0; b < loud_blocks; ++b) {
        for (int i = 0; i < kBlock; ++i) {
            in_l[i] = 0.9f * noise();
            in_r[i] = 0.9f * noise();
        }
        effect->process_audio(inputs, outputs, kBlock, 2);
    }
    result.loud = (thread_seconds() - start) / loud_blocks;

    std::fill(in_l.begin(), in_l.end(), 0.0f);
    std::fill(in_r.begin(), in_r.end(), 0.0f);
    const int silent_blocks = static_cast<int>(kSilentSeconds * kRate / kBlock);
    const int stretch_blocks = static_cast<int>(kStretchSeconds * kRate / kBlock);
    double total = 0.0, stretch = 0.0;
    for (int b = 0; b < silent_blocks; ++b) {
        start = thread_seconds();
        effect->process_audio(inputs, outputs, kBlock, 2);
        const double spent = thread_seconds() - start;
        total += spent;
        stretch += spent;
        if ((b + 1) % stretch_blocks == 0) {
            result.stretch = std::max(result.stretch, stretch / stretch_blocks);
            stretch = 0.0;
        }
    }
    result.silent = total / silent_blocks;
    for (int i = 0; i < kBlock; ++i)
        result.last_peak = std::max({result.last_peak, std::fabs(out_l[i]), std::fabs(out_r[i])});
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 3;
    if (argc == 3 && std::strcmp(argv[1], "--repeat") == 0) repeat = std::max(1, std::atoi(argv[2]));
    // Settings whose tails decay to the engine's tiny offsets within the minute; with
    // more feedback or resonance the loop sustains itself and never reaches them.
    const Setting settings[] = {
        {"order 2, fb 0.5, res 0.5", 2.0f, 0.5f, 0.5f},
        {"order 15, fb 0.3, res 0.6", 15.0f, 0.3f, 0.6f},
        {"order 15, fb 0.45, res 0.5", 15.0f, 0.45f, 0.5f},
        {"order 80, fb 0.2, res 0.1", 80.0f, 0.2f, 0.1f},
    };
    std::printf("%-28s %12s %12s %12s %8s %8s %12s\n", "setting", "loud us/blk", "silent", "slowest 10s",
                "ratio", "worst", "last peak");
    bool within = true, decayed = true;
    double overall = 0.0;
    for (const Setting& setting : settings) {
        Result best;
        for (int r = 0; r < repeat; ++r) {
            const Result result = run(setting);
            if (r == 0 || result.loud < best.loud) best.loud = result.loud;
            if (r == 0 || result.silent < best.silent) best.silent = result.silent;
            if (r == 0 || result.stretch < best.stretch) best.stretch = result.stretch;
            best.last_peak = std::max(best.last_peak, result.last_peak);
        }
        const double ratio = best.silent / best.loud;
        const double worst = best.stretch / best.loud;
        overall = std::max(overall, ratio);
        within = within && ratio < kLimit;
        decayed = decayed && best.last_peak < kDecayed;
        std::printf("%-28s %12.2f %12.2f %12.2f %8.3f %8.3f %12.3g\n", setting.name, 1e6 * best.loud,
                    1e6 * best.silent, 1e6 * best.stretch, ratio, worst, best.last_peak);
    }
    if (!decayed) std::printf("a setting did not decay below %g: its silence proves nothing\n", kDecayed);
    std::printf("denormal ratio (silent / loud CPU per block, largest): %.3f, limit %.1f: %s\n", overall, kLimit,
                within && decayed ? "met" : "NOT met");
    return within && decayed ? 0 : 1;
}
