// Realtime factor of the effect: seconds of stereo audio at 44.1 kHz processed per second
// of CPU, in 512-frame blocks. Targets: Filter Order 15 at least 150x, order 80 at least 30x.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/EffectTessivar.h"
#include "platform/bundle/BundleRegistry.h"

namespace {

constexpr int kFrames = 512;
constexpr unsigned long kRate = 44100;

std::unique_ptr<vx::EffectTessivar> make_effect() {
    REGISTER_BUNDLE(TSV_RESOURCE_SOURCE_DIR);
    auto effect = std::make_unique<vx::EffectTessivar>();
    effect->set_sample_rate(kRate);
    effect->init(2);
    return effect;
}

void run_blocks(benchmark::State& state, vx::EffectTessivar& effect) {
    std::vector<float> in_l(kFrames), in_r(kFrames), out_l(kFrames), out_r(kFrames);
    unsigned seed = 12345u;
    for (int i = 0; i < kFrames; ++i) {
        seed = seed * 1664525u + 1013904223u;
        in_l[i] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        in_r[i] = 0.3f * std::sin(0.05f * static_cast<float>(i));
    }
    const float* inputs[2] = {in_l.data(), in_r.data()};
    float* outputs[2] = {out_l.data(), out_r.data()};
    // One second first, so that ramps, glides and the first steps are behind.
    for (int b = 0; b < static_cast<int>(kRate) / kFrames; ++b) effect.process_audio(inputs, outputs, kFrames, 2);
    for (auto _ : state) {
        effect.process_audio(inputs, outputs, kFrames, 2);
        benchmark::DoNotOptimize(out_l.data());
        benchmark::DoNotOptimize(out_r.data());
        benchmark::ClobberMemory();
    }
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(kFrames) / static_cast<double>(kRate),
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

// The complete default program with a Step Time of 0.05 s, at Filter Order 2, 15 and 80.
void BM_DefaultProgram(benchmark::State& state) {
    auto effect = make_effect();
    effect->set_parameter(43, 0.05f);
    effect->set_parameter(42, static_cast<float>(state.range(0)));
    run_blocks(state, *effect);
}
BENCHMARK(BM_DefaultProgram)->ArgName("order")->Arg(2)->Arg(15)->Arg(80);

// The same with the wet-signal meter on, as while the editor listens.
void BM_DefaultProgramMetered(benchmark::State& state) {
    auto effect = make_effect();
    effect->set_parameter(43, 0.05f);
    effect->set_parameter(42, static_cast<float>(state.range(0)));
    effect->set_metering(true);
    run_blocks(state, *effect);
}
BENCHMARK(BM_DefaultProgramMetered)->ArgName("order")->Arg(2)->Arg(15)->Arg(80);

// Everything on: pre-delays, reverse, all four feedback paths, compression and
// saturation, synced steps every sixteenth at 120 bpm.
void BM_AllPathsOrder80(benchmark::State& state) {
    auto effect = make_effect();
    effect->set_parameter(0, 0.05f);
    effect->set_parameter(1, 0.07f);
    effect->set_parameter(4, 1.0f);
    for (int p = 6; p <= 9; ++p) effect->set_parameter(p, 0.4f);
    effect->set_parameter(16, -24.0f);
    effect->set_parameter(21, -24.0f);
    effect->set_parameter(26, 0.8f);
    effect->set_parameter(27, 0.8f);
    effect->set_parameter(42, 80.0f);
    effect->set_parameter(43, 0.05f);
    effect->set_parameter(50, 1.0f);
    run_blocks(state, *effect);
}
BENCHMARK(BM_AllPathsOrder80);

}  // namespace
