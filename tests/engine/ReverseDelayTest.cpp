// A main delay in reverse: a sweep sung into it comes back backwards, one Delay later,
// inside its own band, and the same whatever the host's block length.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "tests/engine/EngineRig.h"
#include "tests/support/FrequencyBands.h"

namespace {

using tsv::test::EngineRig;
using tsv::test::FrequencyBands;
using tsv::test::StereoSignal;

using enum vx::ParameterIndex;

constexpr unsigned long kRate = 44100;
constexpr int kDelay = 22050;       // 0.5 s
constexpr int kPreRoll = 11 * 4096;  // reverse is switched on at a boundary of every block length below
constexpr int kSweep = 22050;        // 0.5 s, 200 Hz to 5 kHz
constexpr double kSweepTop = 5000.0;

// An exponential sweep with 10 ms raised-cosine edges.
std::vector<float> sweep() {
    std::vector<float> s(kSweep);
    const double f0 = 200.0, f1 = kSweepTop, T = kSweep / static_cast<double>(kRate);
    const double k = std::log(f1 / f0);
    const int edge = static_cast<int>(0.01 * kRate);
    for (int i = 0; i < kSweep; ++i) {
        const double t = i / static_cast<double>(kRate);
        const double phase = 2.0 * std::numbers::pi * f0 * T / k * (std::exp(t / T * k) - 1.0);
        double g = 1.0;
        const int from_edge = std::min(i, kSweep - 1 - i);
        if (from_edge < edge) g = 0.5 - 0.5 * std::cos(std::numbers::pi * from_edge / edge);
        s[i] = static_cast<float>(0.5 * g * std::sin(phase));
    }
    return s;
}

// Wet only, no feedback, lattices at rest (no coefficient source): the left output is
// what the left delay plays. Returns the left output from the moment reverse is on.
std::vector<float> render_reversed_sweep(int block) {
    EngineRig rig(kRate);
    for (int index : {kFeedbackLL, kFeedbackLR, kFeedbackRL, kFeedbackRR}) rig.set(index, 0.0f);
    rig.set(kFilterSrcL, 1.0f);
    rig.set(kFilterSrcR, 1.0f);
    rig.set(kDelayL, 0.5f);
    rig.set(kDelayR, 0.5f);
    rig.set(kMix, 1.0f);
    rig.set(kOut, 1.0f);
    rig.silence(kPreRoll, block);
    rig.set(kReverseL, 1.0f);
    StereoSignal in(3 * kDelay);
    const std::vector<float> s = sweep();
    std::copy(s.begin(), s.end(), in.left.begin());
    return rig.process(in, block).left;
}

TEST(ReverseDelay, SweepComesBackReversedAfterTheDelayWithinItsBandAtEveryBlockLength) {
    const std::vector<float> in = sweep();
    const std::vector<float> reference = render_reversed_sweep(512);

    // Nothing before the delay but the 100-sample crossfade into the first reversed segment.
    float early = 0.0f;
    for (int i = 0; i < kDelay - 100; ++i) early = std::max(early, std::fabs(reference[i]));
    EXPECT_LT(early, 1e-6f);

    // From one Delay on, the second head plays the recorded sweep backwards: the head
    // placed at the write position 100 samples before the segment change.
    const int mirror = 2 * (kDelay - 100);
    double worst = 0.0;
    for (int i = kDelay; i <= mirror; ++i) worst = std::max(worst, std::fabs(double(reference[i]) - in[mirror - i]));
    EXPECT_LT(worst, 1e-5) << "the output is not the sweep played backwards";

    // The reversed echo stays inside the sweep's band: above 7 kHz less than -60 dB of it.
    const FrequencyBands spectrum(reference, kDelay - 100, 32768, kRate);
    EXPECT_LT(10.0 * std::log10(spectrum.energy(7000.0, kRate) / spectrum.total()), -60.0);
    // Below the band, the ideal reversed sweep (the input mirrored at the same place)
    // is the measure: the reversed echo adds less than -60 dB of it below 100 Hz.
    std::vector<float> ideal(reference.size(), 0.0f);
    for (int i = kDelay; i <= mirror; ++i) ideal[i] = in[mirror - i];
    const FrequencyBands mirrored(ideal, kDelay - 100, 32768, kRate);
    EXPECT_LT(spectrum.energy(0.0, 100.0) - mirrored.energy(0.0, 100.0), 1e-6 * spectrum.total());

    // The segments follow the signal, not the host's calls: every bit is the same.
    for (int block : {1, 64, 4096}) {
        const std::vector<float> out = render_reversed_sweep(block);
        for (std::size_t i = 0; i < out.size(); ++i) {
            ASSERT_EQ(out[i], reference[i]) << "block " << block << ", sample " << i;
        }
    }
}

}  // namespace
