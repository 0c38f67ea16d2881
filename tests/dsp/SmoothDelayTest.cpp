#include "dsp/SmoothDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Delay = SmoothDelay<float>;

// Runs one glide step and one tick, as the engine does per sample.
float step(Delay& d, float x)
{
    d.updateDelay();
    return d.tick(x);
}

void expectIndicesInRange(const Delay& d)
{
    EXPECT_GE(d.writeIndex, 0);
    EXPECT_LT(d.writeIndex, d.size);
    EXPECT_GE(d.readIndex, 0);
    EXPECT_LT(d.readIndex, d.size);
    EXPECT_GE(d.reverseReadIndex, 0);
    EXPECT_LT(d.reverseReadIndex, d.size);
}

TEST(SmoothDelayConstruction, RingIsSmallestPowerOfTwoNotBelowLargestDelay)
{
    struct Case { float maxDelay; int size; };
    const Case cases[] = {
        {176400.0f, 262144}, {384000.0f, 524288}, {2048.0f, 2048}, {2049.0f, 4096}, {1.0f, 1},
        // Degenerate requests still give a usable ring of one sample.
        {0.0f, 1}, {-10.0f, 1}, {std::numeric_limits<float>::quiet_NaN(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxDelay);
        Delay d(c.maxDelay);
        EXPECT_EQ(d.size, c.size);
        EXPECT_EQ(d.mask, c.size - 1);
        EXPECT_EQ(d.writeIndex, c.size - 1);
        EXPECT_EQ(d.readIndex, 0);
        EXPECT_EQ(d.currentDelay, 1000.0f);
        EXPECT_EQ(d.appliedDelay, -1.0f);
        EXPECT_EQ(d.velocity, 0.0f);
        EXPECT_FALSE(d.reverse);
        for (int i = 0; i < d.size; ++i)
            ASSERT_EQ(d.buffer[i], 0.0f);
    }
}

TEST(SmoothDelayConstruction, AbsurdLengthIsRefused)
{
    EXPECT_THROW(Delay d(3.0e9f), std::length_error);
}

TEST(SmoothDelayGlide, TargetAtStartingDelayGivesExactEchoesFromFirstSample)
{
    Delay d(4096.0f);
    d.setDelay(1000.0f);
    std::vector<float> out;
    for (int n = 0; n < 3000; ++n)
        out.push_back(step(d, static_cast<float>(n % 1777) + 1.0f));
    EXPECT_EQ(d.velocity, 0.0f);
    EXPECT_EQ(d.weights[0], 0.0f);
    EXPECT_EQ(d.weights[1], 0.0f);
    EXPECT_EQ(d.weights[2], 1.0f);
    EXPECT_EQ(d.weights[3], 0.0f);
    for (int n = 0; n < 1000; ++n)
        ASSERT_EQ(out[n], 0.0f) << n;
    for (int n = 1000; n < 3000; ++n)
        ASSERT_EQ(out[n], static_cast<float>((n - 1000) % 1777) + 1.0f) << n;
}

struct LongGlide {
    float from;
    float to;
    float firstVelocity;
    int settleSteps;
};

TEST(SmoothDelayGlide, LargeChangeGlidesAtTheSpeedCapAndSettles)
{
    const LongGlide cases[] = {
        {1000.0f, 5000.0f, 0.75f, 5377},
        // The way down reaches the half-sample band at the same step; its
        // last approach takes four steps more.
        {5000.0f, 1000.0f, -0.75f, 5381},
    };
    for (const LongGlide& c : cases) {
        SCOPED_TRACE(c.to);
        Delay d(8192.0f);
        d.currentDelay = c.from;
        d.setDelay(c.to);
        d.updateDelay();
        EXPECT_EQ(d.velocity, c.firstVelocity);
        EXPECT_FLOAT_EQ(d.currentDelay, c.from + c.firstVelocity);

        int within = 0;
        int settled = 0;
        for (int n = 2; n <= 20000 && settled == 0; ++n) {
            d.updateDelay();
            ASSERT_LE(std::fabs(d.velocity), 0.75f);
            if (within == 0 && std::fabs(d.currentDelay - c.to) < 0.5f)
                within = n;
            if (d.velocity == 0.0f)
                settled = n;
        }
        EXPECT_EQ(within, 5333);
        EXPECT_EQ(settled, c.settleSteps);
        EXPECT_EQ(d.currentDelay, c.to);
    }
}

TEST(SmoothDelayGlide, SmallChangeOvershootsAndSettles)
{
    Delay d(4096.0f);
    d.setDelay(1000.5f);
    const float expected[] = {1000.2375f, 1000.481f, 1000.612f};
    for (float e : expected) {
        d.updateDelay();
        EXPECT_NEAR(d.currentDelay, e, 5e-4f);
    }
    float peak = d.currentDelay;
    int settled = 0;
    for (int n = 4; n <= 1000 && settled == 0; ++n) {
        d.updateDelay();
        peak = std::max(peak, d.currentDelay);
        if (d.velocity == 0.0f)
            settled = n;
    }
    EXPECT_GT(peak, 1000.5f);
    EXPECT_EQ(settled, 45);
    EXPECT_EQ(d.currentDelay, 1000.5f);
}

TEST(SmoothDelayInterpolation, HalfSampleDelaySpreadsImpulseOverFourTaps)
{
    Delay d(2048.0f);
    d.currentDelay = 10.5f;
    d.setDelay(10.5f);
    std::vector<float> out;
    for (int n = 0; n < 20; ++n)
        out.push_back(step(d, n == 0 ? 1.0f : 0.0f));
    EXPECT_EQ(d.integerDelay, 12);
    const float h[4] = {-0.0625f, 0.5625f, 0.5625f, -0.0625f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(d.weights[i], h[i]) << i;
    for (int n = 0; n < 20; ++n) {
        const float want = (n >= 9 && n <= 12) ? h[n - 9] : 0.0f;
        EXPECT_FLOAT_EQ(out[n], want) << n;
    }
}

TEST(SmoothDelayInterpolation, FractionalDelayReproducesARamp)
{
    // A cubic interpolator is exact on a straight line: a ramp delayed by a
    // fractional amount is the ramp shifted by that amount.
    struct Case { float delay; };
    for (const Case c : {Case{3.25f}, Case{100.75f}, Case{700.5f}}) {
        SCOPED_TRACE(c.delay);
        Delay d(2048.0f);
        d.currentDelay = c.delay;
        d.setDelay(c.delay);
        float y = 0.0f;
        for (int n = 0; n < 1500; ++n)
            y = step(d, static_cast<float>(n));
        EXPECT_NEAR(y, 1499.0f - c.delay, 1e-3f);
    }
}

TEST(SmoothDelayClamp, DelayBeyondRingReadsTheOldestWholeSample)
{
    Delay d(2048.0f);
    d.currentDelay = 5000.0f;
    d.setDelay(5000.0f);
    std::vector<float> out;
    for (int n = 0; n < 2100; ++n)
        out.push_back(step(d, n == 0 ? 1.0f : 0.0f));
    EXPECT_EQ(d.integerDelay, 2047);
    for (int n = 0; n < 2100; ++n)
        ASSERT_EQ(out[n], n == 2046 ? 1.0f : 0.0f) << n;
}

TEST(SmoothDelayClamp, AbsurdTargetsKeepEveryIndexInsideTheRing)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float targets[] = {1e30f, -1e30f, inf, -inf, -3000.0f, std::numeric_limits<float>::quiet_NaN()};
    for (bool rev : {false, true}) {
        for (float t : targets) {
            SCOPED_TRACE(t);
            Delay d(1024.0f);
            d.reverse = rev;
            d.setDelay(t);
            for (int n = 0; n < 300; ++n)
                step(d, 1.0f);
            expectIndicesInRange(d);
            // A jump of the current delay itself (not only of the target).
            d.currentDelay = t;
            for (int n = 0; n < 300; ++n)
                step(d, 1.0f);
            expectIndicesInRange(d);
        }
    }
}

// Reverse playback fixture: a ramp whose value names its own tick number, so
// the output tells exactly which stored sample each head reads.
class SmoothDelayReverse : public ::testing::Test {
protected:
    static constexpr int kPrefill = 3000;
    Delay d{8192.0f};
    int n = 0;

    void SetUp() override
    {
        d.setDelay(1000.0f);
        for (int i = 0; i < kPrefill; ++i)
            step(d, next());
    }
    float next() { return static_cast<float>(++n); }
    // The value a head placed at reverse tick p reads at reverse tick t.
    static float head(int p, int t) { return static_cast<float>(kPrefill + 2 * p - t); }
};

TEST_F(SmoothDelayReverse, PlaysBackwardsInCrossfadedSegments)
{
    d.reverse = true;
    d.setDelay(1000.0f);
    EXPECT_EQ(d.countdown, 1000);
    EXPECT_EQ(d.segmentLength, 1000);
    EXPECT_EQ(d.readIndex, d.writeIndex);

    const int changes[] = {1, 1001, 2001, 3001};
    for (int t = 1; t <= 3000; ++t) {
        const float y = step(d, next());
        int s = 0;
        while (s + 1 < 4 && changes[s + 1] <= t)
            ++s;
        const int oldHead = s == 0 ? 1 : changes[s] - 100;
        const int k = changes[s + 1] - t;
        float want;
        if (k >= 100) {
            want = head(oldHead, t);
        } else {
            const float w = static_cast<float>(k) / 100.0f;
            const float a = head(oldHead, t);
            const float b = head(changes[s + 1] - 100, t);
            want = a * w + b * (1.0f - w);
        }
        ASSERT_NEAR(y, want, 2e-3f) << "tick " << t;
        if (t == 1) {
            ASSERT_EQ(y, static_cast<float>(n));  // its own input
        }
    }
}

// The engine sets the target at every host block. A repeated target lets the segments
// run their full length across the blocks; a changed target, and reverse switched on
// again after a pause, start a new cycle at the write position.
TEST_F(SmoothDelayReverse, OnlyANewTargetOrASwitchOnRestartsTheCycle)
{
    d.reverse = true;
    d.setDelay(300.0f);
    for (int block = 0; block < 50; ++block) {
        d.setDelay(300.0f);
        for (int i = 0; i < 8; ++i) {
            const int t = block * 8 + i + 1;   // reverse tick number
            const float y = step(d, next());
            if (t <= 200 || t >= 301) {
                ASSERT_EQ(y, head(t <= 200 ? 1 : 201, t)) << "tick " << t;
            }
        }
    }
    // The second segment began at tick 301 and has run for 100 ticks.
    EXPECT_EQ(d.countdown, 200);

    d.setDelay(250.0f);
    EXPECT_EQ(d.countdown, 250);
    {
        const float own = step(d, next());   // the head starts at the write position
        EXPECT_EQ(own, static_cast<float>(n));
    }

    d.reverse = false;
    d.setDelay(250.0f);
    step(d, next());
    d.reverse = true;
    d.setDelay(250.0f);
    EXPECT_EQ(d.countdown, 250);
    {
        const float own = step(d, next());   // the head starts at the write position
        EXPECT_EQ(own, static_cast<float>(n));
    }
}

TEST_F(SmoothDelayReverse, SwitchingModesMovesNoIndex)
{
    const int w = d.writeIndex;
    const int r = d.readIndex;
    d.reverse = true;
    d.updateDelay();
    EXPECT_EQ(d.writeIndex, w);
    EXPECT_EQ(d.readIndex, r);
    // Back to normal: the next delay change puts the read head back behind the writer.
    d.reverse = false;
    d.setDelay(999.0f);
    d.currentDelay = 999.0f;
    d.updateDelay();
    EXPECT_EQ(d.readIndex, (d.writeIndex - 1000) & d.mask);
}

// Reverse on for a few blocks and off again, in the engine's order (setDelay at the
// block start, then the switch), with the delay at rest all the time: from the first
// tick in normal mode the line plays its delay again, not the ring's oldest samples
// where the last reverse head stopped. Both block lengths: shorter than the segment,
// and longer (head changes inside the block).
TEST_F(SmoothDelayReverse, SwitchedBackToNormalTheSettledDelayIsHeardAtOnce)
{
    for (const int block : {64, 1500}) {
        SCOPED_TRACE(block);
        for (int b = 0; b < 3; ++b) {
            d.setDelay(1000.0f);
            d.reverse = true;
            for (int i = 0; i < block; ++i)
                step(d, next());
        }
        d.setDelay(1000.0f);
        d.reverse = false;
        for (int i = 0; i < 3000; ++i) {
            const float x = next();
            ASSERT_EQ(step(d, x), x - 1000.0f) << "tick " << i << " after the switch";
        }
        EXPECT_EQ(d.currentDelay, 1000.0f);
        expectIndicesInRange(d);
    }
}

TEST(SmoothDelayClear, SilencesStoredSignalAndKeepsTheGlide)
{
    Delay d(2048.0f);
    d.setDelay(1500.0f);
    for (int n = 0; n < 700; ++n)
        step(d, 1.0f);
    const float current = d.currentDelay;
    const float velocity = d.velocity;
    const int w = d.writeIndex;
    const int r = d.readIndex;
    d.clear();
    EXPECT_EQ(d.currentDelay, current);
    EXPECT_EQ(d.velocity, velocity);
    EXPECT_EQ(d.writeIndex, w);
    EXPECT_EQ(d.readIndex, r);
    EXPECT_EQ(d.targetDelay, 1500.0f);

    d.currentDelay = 1500.0f;
    d.velocity = 0.0f;
    for (int n = 0; n < 1500; ++n)
        ASSERT_EQ(step(d, 1.0f), 0.0f) << n;
    EXPECT_EQ(step(d, 1.0f), 1.0f);
}

}  // namespace
