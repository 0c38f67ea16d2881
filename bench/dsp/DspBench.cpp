// Per-sample cost of the signal-processing units, and the latency of the
// dependent float operations that bound the lattice recursion.

#include "dsp/CUnitWIIRLattice.h"
#include "dsp/CUnitWIIRLatticePair.h"
#include "dsp/SmoothDelay.h"
#include "dsp/Os2DistortStages.h"
#include "dsp/os2Distort.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <initializer_list>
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

// An operand the compiler cannot know: read back from a volatile, so that neither its
// value nor the arithmetic on it can be folded or dropped. (DoNotOptimize on a local
// that is only written before it lets the compiler drop the write.)
float opaque(float value)
{
    volatile float held = value;
    return held;
}

// Whether every operand is a normal number (not zero, denormal, infinite or not a
// number); a chain through anything else runs at another speed or not at all. Marks
// the benchmark as failed when not.
bool operandsNormal(benchmark::State& state, std::initializer_list<float> operands)
{
    for (float v : operands) {
        if (!std::isnormal(v)) {
            state.SkipWithError("an operand of the chain is not a normal number");
            return false;
        }
    }
    return true;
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

using Lattice = usp::CUnitWIIRLattice<float, 101l>;

// A lattice set up as in BM_LatticeTick; `seed` varies the coefficients.
std::unique_ptr<Lattice> benchLattice(long order, unsigned seed)
{
    auto lattice = std::make_unique<Lattice>();
    lattice->setOrder(order);
    lattice->warp = 0.5f;
    lattice->resonance = 0.95f;
    lattice->glide = 0.0f;
    std::vector<float> k = noise(80 + static_cast<int>(seed), 0.6f);
    lattice->setTargetReflectionCoefficients(k.data() + seed, 80);
    lattice->tickCoefficients();
    return lattice;
}

// The same recursion with each sample's contribution formed during the previous
// sample's state pass.
void BM_LatticeTickAhead(benchmark::State& state)
{
    auto lattice = benchLattice(static_cast<long>(state.range(0)), 0);
    const std::vector<float> in = noise(kBlock, 0.1f);
    float ahead = lattice->contribution();
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i)
            benchmark::DoNotOptimize(lattice->tickAhead(in[static_cast<std::size_t>(i)], ahead));
    }
    perSample(state, kBlock);
}
BENCHMARK(BM_LatticeTickAhead)->Arg(2)->Arg(15)->Arg(80);

// Two lattices of equal order in one pass, the right input taking the left output
// as in the effect's loop. per_sample is the time per stereo sample.
void BM_LatticePairTick(benchmark::State& state)
{
    const long order = static_cast<long>(state.range(0));
    auto left = benchLattice(order, 0);
    auto right = benchLattice(order, 7);
    usp::CUnitWIIRLatticePair<float, 101l> pair(*left, *right);
    const std::vector<float> inLeft = noise(kBlock, 0.1f);
    const std::vector<float> inRight = noise(kBlock + 1, 0.1f);
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i) {
            const float xr = inRight[static_cast<std::size_t>(i)];
            float yl, yr;
            pair.tick(inLeft[static_cast<std::size_t>(i)], [xr](float l) { return xr + 1e-3f * l; }, yl, yr);
            benchmark::DoNotOptimize(yl);
            benchmark::DoNotOptimize(yr);
        }
    }
    perSample(state, kBlock);
}
BENCHMARK(BM_LatticePairTick)->Arg(2)->Arg(15)->Arg(80);

// The two lattices as the effect's stage-wise path runs them: per control block of 8
// samples the paired coefficient update (glide, loop gain, prediction), then 8 samples
// with both inputs known. What the lattices alone cost the loop per stereo sample.
void BM_LatticePairControlBlocks(benchmark::State& state)
{
    const long order = static_cast<long>(state.range(0));
    auto left = benchLattice(order, 0);
    auto right = benchLattice(order, 7);
    left->glide = right->glide = 0.99f;
    usp::CUnitWIIRLatticePair<float, 101l> pair(*left, *right);
    const std::vector<float> inLeft = noise(kBlock, 0.1f);
    const std::vector<float> inRight = noise(kBlock + 1, 0.1f);
    for (auto _ : state) {
        for (int i = 0; i < kBlock; i += 8) {
            pair.updateCoefficients();
            usp::FloatPair ahead = pair.beginRun();
            for (int j = i; j < i + 8; ++j) {
                float yl, yr;
                pair.tickBoth(inLeft[static_cast<std::size_t>(j)], inRight[static_cast<std::size_t>(j)], ahead, yl, yr);
                benchmark::DoNotOptimize(yl);
                benchmark::DoNotOptimize(yr);
            }
            pair.endRun(ahead);
        }
    }
    perSample(state, kBlock);
}
BENCHMARK(BM_LatticePairControlBlocks)->Arg(2)->Arg(15)->Arg(80);

// The dependency-chain bound of the lattice at order N: per sample, the chain of
// dependent operations that links one output to the next, with nothing else. It
// closes the loop (add, multiply), forms state 0 (add), passes N - 1 stages (per
// stage the state pass's multiply and four additions) and the last prediction stage
// (multiply, subtract, multiply, add): 5N + 2 operations, N + 2 of them multiplies,
// so (N + 2) t_mul + 4N t_add with the latencies of the chains below, less what the
// processor saves by forwarding between units. A lattice's time per sample divided by
// this is its distance from the bound on this machine at this moment.
void BM_LatticeChainBound(benchmark::State& state)
{
    const int order = static_cast<int>(state.range(0));
    const std::vector<float> a = noise(kBlock, 0.5f);
    const std::vector<float> c = noise(kBlock + 1, 0.5f);
    const float lambda = opaque(0.5f);
    const float gain = opaque(0.9f);
    float x = opaque(0.1f);
    if (!operandsNormal(state, {lambda, gain, x}))
        return;
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i) {
            const float* ai = a.data() + (i % 64);
            const float* ci = c.data() + (i % 64);
            float b = (x + ai[0]) * gain + ci[0];
            for (int j = 1; j < order; ++j)
                b = (((b * lambda + ai[j]) + ci[j]) - ai[j + 1]) + ci[j + 1];
            const float t = b * lambda - ci[1];
            x = t * gain + ai[1];
            benchmark::DoNotOptimize(x);
        }
    }
    // The chain must still run on numbers at the end, or it measured something else.
    if (!operandsNormal(state, {x}))
        return;
    perSample(state, kBlock);
}
BENCHMARK(BM_LatticeChainBound)->Arg(2)->Arg(15)->Arg(80);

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

// The dependency-chain bound of the dynamics unit: per sample, its filter's two calls,
// each taking the state of the call before through the feedback sum (a multiply and
// three additions in float), the widening, the double addition and the rounding back
// to float, as in Filter::tick. Everything else of the unit hangs off this chain or
// is shorter (envelope, gain). This is the longest chain of the effect's loop at low
// filter orders.
void BM_DynamicsChainBound(benchmark::State& state)
{
    using Stages = usp::Os2DistortStages<float, double>;
    const std::vector<float> in = noise(kBlock, 0.5f);
    // The taps that read zero stay in, as in the unit's filter.
    const float zero = opaque(0.0f);
    const float f2 = opaque(-0.658756733f), f4 = opaque(-0.0574054755f), k0 = opaque(0.114923462f);
    if (zero != 0.0f || !operandsNormal(state, {f2, f4, k0})) {
        if (zero != 0.0f)
            state.SkipWithError("the zero tap does not read zero");
        return;
    }
    double dither = 1e-13;
    float s1 = 0.0f, s2 = 0.0f;
    for (auto _ : state) {
        for (int i = 0; i < 2 * kBlock; ++i) {
            float fb = 0.0f, ff = 0.0f;
            Stages::filterTap(fb, ff, zero, zero, zero);
            Stages::filterTap(fb, ff, s1, f2, k0);
            Stages::filterTap(fb, ff, zero, zero, zero);
            Stages::filterTap(fb, ff, s2, f4, k0);
            float state0;
            benchmark::DoNotOptimize(
                Stages::filterClose(in[static_cast<std::size_t>(i / 2)], dither, fb, ff, k0, state0));
            dither = -dither;
            s2 = s1;
            s1 = state0;
        }
    }
    benchmark::DoNotOptimize(s1);
    perSample(state, kBlock);
}
BENCHMARK(BM_DynamicsChainBound);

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
    const float b = opaque(1e-7f);
    if (!operandsNormal(state, {b}))
        return;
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
    const float a = opaque(0.9999999f);
    if (!operandsNormal(state, {a}))
        return;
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
    const float a = opaque(0.9999999f);
    const float b = opaque(1e-7f);
    if (!operandsNormal(state, {a, b}))
        return;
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
