// The two-unit pass (os2DistortPair) against two units run sample by sample, bit for
// bit: outputs and every state the pass carries (history, envelope, gain, offset and
// the filter's buffer, write position and dither).
#include "dsp/os2DistortPair.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

namespace {

// Comparing bit patterns tells -0 from +0 and lets identical NaNs match, which floating-point
// equality would not do.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

void expectSameUnit(const os2Distort& want, const os2Distort& got)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bits(want.history[i]), bits(got.history[i])) << i;
    EXPECT_EQ(bits(want.envelope), bits(got.envelope));
    EXPECT_EQ(bits(want.gain), bits(got.gain));
    EXPECT_EQ(bits(want.offset), bits(got.offset));
    EXPECT_EQ(want.filter->writeIndex, got.filter->writeIndex);
    EXPECT_EQ(want.inputDelayIndex, got.inputDelayIndex);
    EXPECT_EQ(bits(want.filter->dither), bits(got.filter->dither));
    // Stops at the first differing slot, so one divergence does not flood the output with a
    // failure per sample.
    for (std::int32_t i = 0; i < want.filter->size; ++i)
        ASSERT_EQ(bits(want.filter->buffer[i]), bits(got.filter->buffer[i])) << i;
}

struct Settings {
    float amount, thresholdDb, attack, release, ratioDb;
};

struct Case {
    const char* name;
    Settings left, right;
    float level;   // input amplitude; above 1 the saturator clips
    double rate = 44100.0;   // the filter and input delay the units have at this rate
};

// Left and right settings differ in every row, so a pass that swapped or shared state between the
// channels would fail.
const Case kCases[] = {
    {"no compression, gentle", {0.3f, 0.0f, 0.0f, 0.0f, 0.0f}, {0.7f, 0.0f, 0.9f, 0.99f, 0.0f}, 0.4f},
    {"clipping", {1.0f, 0.0f, 0.5f, 0.999f, 0.0f}, {1e-8f, 0.0f, 0.0f, 0.0f, 0.0f}, 3.0f},
    {"left compressing", {0.8f, -30.0f, 0.9f, 0.9995f, 12.0f}, {0.2f, 0.0f, 0.0f, 0.0f, 0.0f}, 0.8f},
    {"both compressing", {0.5f, -12.0f, 0.0f, 0.999f, 60.0f}, {0.9f, -40.0f, 0.99f, 0.9f, 6.02f}, 1.5f},
    {"both compressing, delayed input at 96 kHz", {0.5f, -12.0f, 0.0f, 0.999f, 60.0f},
     {0.9f, -40.0f, 0.99f, 0.9f, 6.02f}, 1.5f, 96000.0},
};

// Converts the threshold from dB to linear through exp(dB / 20 * ln 10): -12 dB gives about 0.251,
// whose logarithm is about -0.6. All three forms are set together so that they describe the same
// level.
void apply(os2Distort& unit, const Settings& s)
{
    unit.amount = s.amount;
    unit.threshold = std::exp(s.thresholdDb / 20.0f * 2.3025851f);
    unit.thresholdLog = fastLog10(unit.threshold);
    unit.thresholdDb = s.thresholdDb;
    unit.attack = s.attack;
    unit.release = s.release;
    unit.ratioFactor = s.ratioDb;
}

// Feeds the same samples to two sets of equally configured units, one through the pair and one
// through Process, and compares outputs after each run and full state after each round.
TEST(os2DistortPair, RunsMatchSampleBySampleUnits)
{
    // Lengths are mixed so that state must carry over between runs of different sizes. The
    // longest, 200, is also the size of the sample arrays below and must not exceed it.
    const int runs[] = {1, 8, 3, 64, 5, 8, 200, 2};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        os2Distort wantL, wantR, gotL, gotR;
        apply(wantL, c.left);
        apply(gotL, c.left);
        apply(wantR, c.right);
        apply(gotR, c.right);
        if (c.rate != 44100.0) {
            const usp::Os2DistortRateFit::Coefficients fitted = usp::Os2DistortRateFit::at(c.rate);
            // Without a nonzero delay the 96 kHz case would pass without exercising the delayed
            // input.
            ASSERT_GT(fitted.inputDelay, 0);
            for (os2Distort* u : {&wantL, &wantR, &gotL, &gotR}) u->setFilterCoefficients(fitted);
        }
        usp::os2DistortPair pair(gotL, gotR);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (int round = 0; round < 6; ++round) {
            for (int n : runs) {
                float inL[200], inR[200], outL[200], outR[200];
                for (int j = 0; j < n; ++j) {
                    // Bursts and silence, so that envelope and gain rise and fall.
                    const float scale = (round + j / 16) % 3 == 2 ? 0.0f : c.level;
                    // The generator is drawn from even in silence, and zero times a negative
                    // number is -0, so zeros of both signs reach the units.
                    inL[j] = scale * unit(rng);
                    inR[j] = scale * unit(rng);
                }
                pair.process(inL, inR, outL, outR, n);
                for (int j = 0; j < n; ++j) {
                    ASSERT_EQ(bits(wantL.Process(inL[j])), bits(outL[j])) << "left " << j;
                    ASSERT_EQ(bits(wantR.Process(inR[j])), bits(outR[j])) << "right " << j;
                }
            }
            // The pair is still alive here, so its state has to be back in the units when process
            // returns, not only when the pair is destroyed.
            expectSameUnit(wantL, gotL);
            expectSameUnit(wantR, gotR);
        }
        // The cases reach what they are named for.
        if (c.left.thresholdDb < 0.0f) {
            // The last round ends in ten silent samples, the tail of the 200 run and the whole run
            // of 2, so the reduced gain has to outlast them. The same holds for the envelope
            // below.
            EXPECT_LT(gotL.gain, 0.99f);
        }
        if (c.level > 1.0f) {
            EXPECT_GT(gotL.envelope, 0.5f);
        }
    }
}

}  // namespace
