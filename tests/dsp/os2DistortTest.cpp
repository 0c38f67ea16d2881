/*
 * Drives a distortion unit sample by sample and checks its output, gain, envelope and filter
 * buffer. A sample reaches the filter as two points, one interpolated between samples, after
 * saturation, while a level follower steers the gain. The tests set public fields directly to
 * quiet the stages they don't measure, so that expected values can be worked out by hand. State
 * carries over between Process calls, so each test builds its own units.
 */
#include "dsp/os2Distort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Settings under which the unit is a plain filtered (near-linear) saturator:
// practically no saturation and no compression.
void makeLinear(os2Distort& d)
{
    d.amount = 1e-8f;
    d.threshold = 1.0f;
}

TEST(os2DistortConstruction, StartsFromTheCoefficientTable)
{
    os2Distort d;
    EXPECT_EQ(d.gain, 1.0f);
    EXPECT_EQ(d.offset, 1e-10f);
    EXPECT_EQ(d.thresholdDb, 500.0f);
    EXPECT_EQ(d.envelope, 0.0f);
    const float feedback[6] = {-1.0f, -0.183708876f, -0.658756733f, 0.0504803322f, -0.0574054755f, 0.0f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(d.filter->feedback[i], feedback[i]) << i;
        EXPECT_EQ(d.filter->feedforward[i], static_cast<float>(d.numerator[i])) << i;
    }
    EXPECT_EQ(d.filter->size, 2048);
    EXPECT_EQ(d.filter->writeIndex, 2047);
}

TEST(os2DistortProcess, ConstantInputSettlesAtTheFilteredLevel)
{
    os2Distort d;
    makeLinear(d);
    const double first[] = {-0.0192, 0.1485, 0.4794, 0.3705};
    for (int n = 0; n < 4; ++n)
        EXPECT_NEAR(d.Process(0.5f), first[n], 5e-5) << n;
    float y = 0.0f;
    for (int n = 0; n < 300; ++n)
        y = d.Process(0.5f);
    EXPECT_NEAR(y, 0.32532, 5e-6);
}

TEST(os2DistortProcess, ImpulsePeaksTwoSamplesLater)
{
    os2Distort d;
    makeLinear(d);
    // The running sums of these values times 0.5 give the constant-input outputs above, for
    // example 0.5 * (-0.0384 + 0.3353) = 0.1485.
    const double want[] = {-0.0384, 0.3353, 0.6619, -0.2179, -0.0625, -0.0192};
    for (int n = 0; n < 6; ++n)
        EXPECT_NEAR(d.Process(n == 0 ? 1.0f : 0.0f), want[n], 5e-5) << n;
}

TEST(os2DistortProcess, HalfSamplePointIsTheFourPointCubic)
{
    // A step 0, 0, 0, 1 puts the half-sample point at -1/16 and the second
    // point at 0; both go through the filter as they are.
    os2Distort d;
    d.amount = 0.0f;
    d.offset = 0.0f;
    d.filter->dither = 0.0f;
    d.history[0] = 0.0f;
    d.history[1] = 0.0f;
    d.history[2] = 0.0f;
    d.Process(1.0f);
    EXPECT_EQ(d.filter->buffer[2047], -1.0f / 16.0f);
    // Slot 1 is two after slot 2047 in the ring of 2048. The second point is 0, so the slot holds
    // only feedback[2] times the first point: -0.658756733 * -1/16, which is positive.
    EXPECT_EQ(d.filter->buffer[1], 1.0f / 16.0f * 0.658756733f);
}

TEST(os2DistortSaturation, CurveAndClip)
{
    // The curve is (1 + amount)u - amount * u^3 for u from -1 to 1, and the sign of u beyond. The
    // limit is on u, not on the result, so 0.8165 may give 1.0887. At 1.0001 the bare cubic would
    // give 0.9999, outside the tolerance, so that case proves the clip.
    struct Case { float amount, u, want; };
    const Case cases[] = {
        {0.5f, 0.5f, 0.6875f},   // 1.5u - 0.5u^3
        {0.5f, -0.5f, -0.6875f},
        {1.0f, 1.0f, 1.0f},      // meets the clip level exactly
        {1.0f, -1.0f, -1.0f},
        {1.0f, 0.8165f, 1.0887f},
        {1.0f, 1.0001f, 1.0f},
        {0.3f, 7.0f, 1.0f},
        {0.3f, -250.0f, -1.0f},
    };
    for (const Case& c : cases) {
        os2Distort d;
        d.amount = c.amount;
        EXPECT_NEAR(d.saturate(c.u), c.want, 5e-5f) << c.amount << " " << c.u;
    }
}

TEST(os2DistortSaturation, OverdrivenInputEntersTheFilterAtTheClipLevel)
{
    // Inputs of 16 and 1600 clip at every point after the first; the outputs are
    // the same, settling at the filter's DC gain times the clip level.
    for (float sign : {1.0f, -1.0f}) {
        // For 16 the first interpolated point is -16/16 = -1, where the curve already meets the
        // clip level, so both units agree from the first sample.
        os2Distort a;
        os2Distort b;
        a.amount = b.amount = 0.7f;
        float ya = 0.0f;
        for (int n = 0; n < 400; ++n) {
            ya = a.Process(16.0f * sign);
            ASSERT_EQ(ya, b.Process(1600.0f * sign)) << n;
        }
        const float* fb = a.filter->feedback.get();
        const float* ff = a.filter->feedforward.get();
        // With the table's feedback values the divisor is 1 + 0.658757 + 0.057405 = 1.716162.
        const double dcGain = ff[0] + (ff[0] + ff[2] + ff[4]) / (1.0 - fb[2] - fb[4]);
        EXPECT_NEAR(ya, sign * dcGain, 1e-6);
    }
}

TEST(os2DistortCompressor, OneDecibelOverAtRatioTwoHalvesTheGain)
{
    os2Distort d;
    makeLinear(d);
    d.threshold = 0.5f;
    d.attack = 0.0f;
    d.release = 0.0f;
    d.ratioFactor = 6.0206f;
    // The level is half the logarithm of the squared input. An excess of 0.05 is 1 dB, and 0.05 *
    // 6.0206 = 0.30103, which gives a gain of 10^-0.30103 = 0.5. Taking the level from fastLog10
    // keeps its approximation error out of the comparison.
    const float level = fastLog10(0.25f) * 0.5f;
    d.thresholdLog = level - 0.05f;
    for (int n = 0; n < 400; ++n)
        d.Process(0.5f);
    EXPECT_NEAR(d.gain, 0.5f, 2e-5f);
}

TEST(os2DistortCompressor, GainReturnsToUnityByTheSameGlide)
{
    struct Case { const char* name; float threshold; float thresholdLog; };
    const Case cases[] = {
        {"threshold at 0 dB", 1.0f, -10.0f},
        {"level below threshold", 0.5f, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        os2Distort d;
        makeLinear(d);
        d.gain = 0.5f;
        d.threshold = c.threshold;
        d.thresholdLog = c.thresholdLog;
        d.ratioFactor = 6.0f;
        // Each sample covers 5% of the way left to 1: the gain is 0.525 after the first and
        // 0.54875 after the second.
        for (int n = 1; n <= 30; ++n) {
            d.Process(0.5f);
            ASSERT_NEAR(d.gain, 1.0 - 0.5 * std::pow(0.95, n), 1e-6) << n;
        }
    }
}

TEST(os2DistortCompressor, EnvelopeFollowsWithAttackAndRelease)
{
    os2Distort d;
    d.attack = 0.9f;
    d.release = 0.99f;
    d.Process(1.0f);
    EXPECT_NEAR(d.envelope, 0.1f, 1e-7f);        // rising: attack
    d.Process(0.0f);
    EXPECT_NEAR(d.envelope, 0.099f, 1e-7f);      // falling: release
    for (int n = 0; n < 100000; ++n)
        d.Process(0.0f);
    EXPECT_GT(d.envelope, 0.0f);                 // never exactly 0
    EXPECT_TRUE(std::isfinite(fastLog10(d.envelope)));
}

TEST(os2DistortReset, NextOutputDependsOnlyOnLaterInput)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1.5f, 1.5f);
    os2Distort used;
    used.amount = 0.6f;
    used.threshold = 0.3f;
    used.thresholdLog = fastLog10(0.3f);
    used.ratioFactor = 9.0f;
    used.attack = 0.5f;
    used.release = 0.9f;
    for (int n = 0; n < 1001; ++n)
        used.Process(dist(rng));
    const float gain = used.gain;
    // With a gain near 1, the later check that the gain outlives the reset would prove little.
    ASSERT_LT(gain, 0.99f);

    used.ClearTaps();
    used.envelope = 0.0f;
    for (float& h : used.history)
        h = 0.0f;
    EXPECT_EQ(used.gain, gain);

    os2Distort fresh;
    fresh.amount = used.amount;
    fresh.threshold = used.threshold;
    fresh.thresholdLog = used.thresholdLog;
    fresh.ratioFactor = used.ratioFactor;
    fresh.attack = used.attack;
    fresh.release = used.release;
    // Gain, offset, dither and write index are not cleared above, so the new unit has to take them
    // over before the outputs can match exactly.
    fresh.gain = used.gain;
    fresh.offset = used.offset;
    fresh.filter->dither = used.filter->dither;
    fresh.filter->writeIndex = used.filter->writeIndex;
    for (int n = 0; n < 500; ++n) {
        const float x = dist(rng);
        ASSERT_EQ(used.Process(x), fresh.Process(x)) << n;
    }
}

}  // namespace
