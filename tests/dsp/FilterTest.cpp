/*
 * Pins the feedback filter held by os2Distort by reading its fields and its output directly. The
 * tests check where each tick writes in the ring, compare the output with a plain recursion
 * written out beside it, and confirm that clearing leaves no trace of earlier input.
 */
#include "dsp/Filter.h"
#include "dsp/os2Distort.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(FilterTick, WritePositionAdvancesByTwo)
{
    os2Distort unit;
    Filter<5>& f = *unit.filter;
    EXPECT_EQ(f.order, 5);
    EXPECT_EQ(f.mask, 2047);
    int expected = 2047;
    // The first tick goes from 2047 to (2047 + 2) & 2047 = 1, so the position stays odd. The 3000
    // ticks pass round the 1024 odd slots almost three times.
    for (int n = 0; n < 3000; ++n) {
        f.tick(0.25);
        expected = (expected + 2) & 2047;
        ASSERT_EQ(f.writeIndex, expected);
    }
    for (int i = 0; i < 2048; i += 2)
        ASSERT_EQ(f.buffer[i], 0.0f) << i;
}

TEST(FilterTick, RunsAsASecondOrderRecursionOverThePreviousTwoCalls)
{
    // Taps at odd distances read positions never written, so the filter is
    //   s = x + dither - 0.658756733 s1 - 0.0574054755 s2
    //   y = 0.114923462 (s + x) + 0.689540803 s1 + 0.114923462 s2
    os2Distort unit;
    Filter<5>& f = *unit.filter;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    double s1 = 0.0, s2 = 0.0, dither = 1e-13;
    for (int n = 0; n < 2000; ++n) {
        const double x = dist(rng);
        const double s = x + dither - 0.658756733 * s1 - 0.0574054755 * s2;
        const double want = 0.114923462 * (s + x) + 0.689540803 * s1 + 0.114923462 * s2;
        ASSERT_NEAR(f.tick(x), want, 2e-6) << n;
        // s1 must move into s2 before it is overwritten. The dither changes sign once per call.
        s2 = s1;
        s1 = s;
        dither = -dither;
    }
}

TEST(FilterTick, ClearForgetsEarlierInput)
{
    os2Distort a;
    os2Distort b;
    for (int n = 0; n < 100; ++n)
        a.filter->tick(n % 2 ? 0.9 : -0.4);
    a.ClearTaps();
    // Lining up ring position and dither sign leaves old input as the one thing that could make
    // the outputs differ, so exact equality can be asked for.
    b.filter->writeIndex = a.filter->writeIndex;
    b.filter->dither = a.filter->dither;
    for (int n = 0; n < 50; ++n) {
        const double x = 0.01 * n;
        ASSERT_EQ(a.filter->tick(x), b.filter->tick(x)) << n;
    }
}

}  // namespace
