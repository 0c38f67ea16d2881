// The host shell's cost: a render call through the entry function, the
// component, its kernel and the engine, against the engine called directly,
// at the block sizes hosts use. "realtime" is seconds of stereo audio per
// second of CPU; the render path allocates nothing (tests/plugin checks it),
// so the benchmark also reports the heap bytes the shell holds per instance.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <vector>

#include "engine/EffectTessivar.h"
#include "platform/au/ComponentHost.h"
#include "platform/bundle/BundleRegistry.h"
#include "plugin/fxtsvrEntry.h"

namespace {

constexpr double kRate = 44100.0;

struct Signal {
    explicit Signal(std::uint32_t frames) : l(frames), r(frames), ol(frames), orr(frames) {
        for (std::uint32_t i = 0; i < frames; ++i) {
            l[i] = 0.5f * std::sin(0.03f * float(i));
            r[i] = 0.4f * std::sin(0.05f * float(i));
        }
    }
    std::vector<float> l, r, ol, orr;
    const float* in[2] = {nullptr, nullptr};
    float* out[2] = {nullptr, nullptr};
    void bind() {
        in[0] = l.data();
        in[1] = r.data();
        out[0] = ol.data();
        out[1] = orr.data();
    }
};

void set_realtime(benchmark::State& state, std::uint32_t frames) {
    state.counters["realtime"] =
        benchmark::Counter(double(frames) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

std::unique_ptr<au::ComponentHost> open_component(std::uint32_t frames, bool callbacks) {
    REGISTER_BUNDLE(TSV_RESOURCE_SOURCE_DIR);
    auto host = std::make_unique<au::ComponentHost>(fxtsvrEntry, kFxtsvrDescription);
    if (host->open() != au::noErr || host->configure(kRate, frames) != au::noErr) return nullptr;
    if (callbacks) host->set_host_callbacks(true, true);
    if (host->initialize() != au::noErr) return nullptr;
    return host;
}

void BM_ComponentRender(benchmark::State& state) {
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    auto host = open_component(frames, state.range(1) != 0);
    if (!host) {
        state.SkipWithError("the component did not open");
        return;
    }
    Signal s(frames);
    s.bind();
    for (auto _ : state) {
        host->render(s.in, s.out, frames);
        benchmark::DoNotOptimize(s.ol.data());
        benchmark::ClobberMemory();
    }
    set_realtime(state, frames);
}
BENCHMARK(BM_ComponentRender)->ArgNames({"frames", "host_callbacks"})->ArgsProduct({{64, 512, 4096}, {0, 1}});

// The same blocks straight into the engine: the difference is the shell's share.
void BM_EngineDirect(benchmark::State& state) {
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    REGISTER_BUNDLE(TSV_RESOURCE_SOURCE_DIR);
    vx::EffectTessivar engine;
    engine.set_sample_rate(static_cast<unsigned long>(kRate));
    engine.init(2);
    Signal s(frames);
    s.bind();
    for (auto _ : state) {
        engine.process_audio(s.in, s.out, int(frames), 2);
        benchmark::DoNotOptimize(s.ol.data());
        benchmark::ClobberMemory();
    }
    set_realtime(state, frames);
}
BENCHMARK(BM_EngineDirect)->ArgName("frames")->Arg(64)->Arg(512)->Arg(4096);

// A render call cut into 8 slices by scheduled parameter events.
void BM_ComponentRenderWithEvents(benchmark::State& state) {
    constexpr std::uint32_t frames = 512;
    auto host = open_component(frames, false);
    if (!host) {
        state.SkipWithError("the component did not open");
        return;
    }
    Signal s(frames);
    s.bind();
    float mix = 0.0f;
    for (auto _ : state) {
        for (std::uint32_t k = 1; k < 8; ++k) host->schedule_parameter(45, mix, k * 64);
        mix = mix > 0.5f ? 0.0f : mix + 0.01f;
        host->render(s.in, s.out, frames);
        benchmark::DoNotOptimize(s.ol.data());
    }
    set_realtime(state, frames);
}
BENCHMARK(BM_ComponentRenderWithEvents);

// Heap held by one opened, initialised instance (engine included) and by the
// shell alone (instance minus a bare engine).
void BM_InstanceMemory(benchmark::State& state) {
    for (auto _ : state) {
        const std::size_t before = mallinfo2().uordblks;
        auto host = open_component(4096, false);
        const std::size_t withComponent = mallinfo2().uordblks;
        host.reset();
        const std::size_t base = mallinfo2().uordblks;
        auto engine = std::make_unique<vx::EffectTessivar>();
        engine->set_sample_rate(static_cast<unsigned long>(kRate));
        engine->init(2);
        const std::size_t withEngine = mallinfo2().uordblks;
        state.counters["instance_bytes"] = double(withComponent - before);
        state.counters["shell_bytes"] = double(withComponent - before) - double(withEngine - base);
    }
}
BENCHMARK(BM_InstanceMemory)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
