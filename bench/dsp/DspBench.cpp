// Per-sample cost of the signal-processing units, and the latency of the
// dependent float operations that bound the lattice recursion.

#include "dsp/CUnitWIIRLattice.h"
#include "dsp/SmoothDelay.h"
#include "dsp/os2Distort.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kBlock = 512;

std::vector<float> noise(int n, float amplitude)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    std::vector<float> v(static_cast<std::size_t>(n));
    for (float& x : v)
        x = dist(rng);
    return v;
}

// Reports items per second and the time per sample ("per_sample", in
// seconds, printed with an SI prefix: "12.3n" is 12.3 ns).
void perSample(benchmark::State& state, std::int64_t samplesPerIteration)
{
    const auto samples = static_cast<double>(state.iterations() * samplesPerIteration);
    state.SetItemsProcessed(state.iterations() * samplesPerIteration);
    state.counters["per_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LatticeTick(benchmark::State& state)
{
    const long order = static_cast<long>(state.range(0));
    auto lattice = std::make_unique<usp::CUnitWIIRLattice<float, 101l>>();
    lattice->setOrder(order);
    lattice->warp = 0.5f;
    lattice->resonance = 0.95f;
    lattice->glide = 0.0f;
    const std::vector<float> k = noise(80, 0.6f);
    lattice->setTargetReflectionCoefficients(k.data(), 80);
    lattice->tickCoefficients();
    const std::vector<float> in = noise(kBlock, 0.1f);
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i)
            benchmark::DoNotOptimize(lattice->tick(in[static_cast<std::size_t>(i)]));
    }
    perSample(state, kBlock);
}
BENCHMARK(BM_LatticeTick)->Arg(2)->Arg(15)->Arg(80);

void BM_Os2DistortProcess(benchmark::State& state)
{
    os2Distort unit;
    unit.amount = 0.5f;
    unit.threshold = 0.3f;
    unit.thresholdLog = fastLog10(0.3f);
    unit.ratioFactor = 6.0206f;
    unit.attack = 0.9f;
    unit.release = 0.999f;
    const std::vector<float> in = noise(kBlock, 1.0f);
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i)
            benchmark::DoNotOptimize(unit.Process(in[static_cast<std::size_t>(i)]));
    }
    perSample(state, kBlock);
}
BENCHMARK(BM_Os2DistortProcess);

// Mode 0: settled delay; 1: gliding (weights recomputed every sample); 2: reverse.
void BM_SmoothDelayTick(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    SmoothDelay<float> delay(176400.0f);
    delay.reverse = mode == 2;
    const std::vector<float> in = noise(kBlock, 1.0f);
    bool up = false;
    for (auto _ : state) {
        if (mode == 1) {
            up = !up;
            delay.setDelay(up ? 150000.0f : 1000.0f);
        } else {
            delay.setDelay(mode == 2 ? 30000.0f : 1000.0f);
        }
        for (int i = 0; i < kBlock; ++i) {
            delay.updateDelay();
            benchmark::DoNotOptimize(delay.tick(in[static_cast<std::size_t>(i)]));
        }
    }
    perSample(state, kBlock);
}
BENCHMARK(BM_SmoothDelayTick)->Arg(0)->Arg(1)->Arg(2);

// Latency of dependent float operations as the units are compiled (scalar
// SSE, no contraction into fused multiply-adds). Each iteration is one link
// of a chain in which every operation waits for the previous one.
constexpr int kChain = 4096;

void BM_DependentAddChain(benchmark::State& state)
{
    float b = 1e-7f;
    benchmark::DoNotOptimize(b);
    for (auto _ : state) {
        float x = 0.5f;
        for (int i = 0; i < kChain; ++i)
            x = x + b;
        benchmark::DoNotOptimize(x);
    }
    perSample(state, kChain);
}
BENCHMARK(BM_DependentAddChain);

void BM_DependentMulChain(benchmark::State& state)
{
    float a = 0.9999999f;
    benchmark::DoNotOptimize(a);
    for (auto _ : state) {
        float x = 0.5f;
        for (int i = 0; i < kChain; ++i)
            x = x * a;
        benchmark::DoNotOptimize(x);
    }
    perSample(state, kChain);
}
BENCHMARK(BM_DependentMulChain);

void BM_DependentMulAddChain(benchmark::State& state)
{
    float a = 0.9999999f;
    float b = 1e-7f;
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    for (auto _ : state) {
        float x = 0.5f;
        for (int i = 0; i < kChain; ++i)
            x = x * a + b;
        benchmark::DoNotOptimize(x);
    }
    perSample(state, kChain);
}
BENCHMARK(BM_DependentMulAddChain);

}  // namespace
