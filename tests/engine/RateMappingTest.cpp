// What the effect sets per sample or per control block, mapped to the sample rate: at
// 44100 Hz nothing changes, elsewhere the warped axis, the tone filter's gain and the
// glides' times are those of 44100 Hz in Hz and seconds.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/RateMapping.h"

namespace {

using vx::RateMapping;

// The first-order allpass's warped frequency (radians per sample) at f Hz.
double warped(double f, double rate, double w) {
    return 2.0 * std::atan((1.0 + w) / (1.0 - w) * std::tan(std::numbers::pi * f / rate));
}

// The one-pole low-pass y += c (x - y) at f Hz, in dB.
double low_pass_db(double f, double rate, double c) {
    const double p = 1.0 - c, u = 2.0 * std::numbers::pi * f / rate;
    return 10.0 * std::log10(c * c / (1.0 - 2.0 * p * std::cos(u) + p * p));
}

TEST(RateMapping, NothingChangesAt44100Hz) {
    const RateMapping same(44100.0f);
    EXPECT_TRUE(same.identity());
    for (float v : {-0.9f, 0.0f, 1e-7f, 0.3f, 0.7f, 0.95f, 0.9999f, 1.0f}) {
        EXPECT_EQ(same.warp(v), v);
        EXPECT_EQ(same.factor(v), v);
        EXPECT_EQ(same.one_pole_coefficient(v), v);
        EXPECT_EQ(same.reference_coefficient(v), v);
        EXPECT_EQ(same.samples(v), v);
        EXPECT_EQ(same.per_sample(v), v);
    }
}

TEST(RateMapping, WarpedAxisInHertzIsTheReferencesBelowAFewKilohertz) {
    // Below 44100 Hz, 2 kHz lies nearer the top of the axis: a little further off.
    struct Case { float rate; double tolerance; };
    for (const Case& k : {Case{22050.0f, 0.025}, Case{48000.0f, 0.012}, Case{96000.0f, 0.012}, Case{192000.0f, 0.012}}) {
        const float rate = k.rate;
        const RateMapping mapping(rate);
        for (float w : {-0.5f, 0.0f, 0.5f, 0.7f, 0.9f}) {
            const double mapped = mapping.warp(w);
            ASSERT_LT(std::fabs(mapped), 1.0);
            for (double f : {50.0, 500.0, 2000.0}) {
                // The same point of the warped axis, as a fraction of its half (pi).
                EXPECT_NEAR(warped(f, rate, mapped) / warped(f, 44100.0, w), 1.0, k.tolerance)
                    << rate << " Hz, warp " << w << ", " << f << " Hz";
            }
        }
    }
}

TEST(RateMapping, ToneFilterHasTheReferencesGainAtZeroAndSixKilohertz) {
    struct Case { float rate; double between_db; };
    for (const Case& k : {Case{22050.0f, 0.8}, Case{48000.0f, 0.3}, Case{96000.0f, 0.3}, Case{192000.0f, 0.3}}) {
        const float rate = k.rate;
        const RateMapping mapping(rate);
        for (float c : {0.05f, 0.3f, 0.6f, 0.8f, 0.95f}) {
            const float mapped = mapping.one_pole_coefficient(c);
            ASSERT_GT(mapped, 0.0f);
            ASSERT_LE(mapped, 1.0f);
            EXPECT_NEAR(low_pass_db(6000.0, rate, mapped), low_pass_db(6000.0, 44100.0, c), 0.01) << rate << ' ' << c;
            // Between, within a fraction of a dB.
            EXPECT_NEAR(low_pass_db(2000.0, rate, mapped), low_pass_db(2000.0, 44100.0, c), k.between_db) << rate << ' ' << c;
            EXPECT_NEAR(mapping.reference_coefficient(mapped), c, 1e-5f);
        }
        EXPECT_EQ(mapping.one_pole_coefficient(1.0f), 1.0f);
    }
}

TEST(RateMapping, GlidesKeepTheirTimeInSeconds) {
    const RateMapping doubled(88200.0f);
    EXPECT_NEAR(doubled.factor(0.25f), 0.5f, 1e-6f);      // two steps at 88.2 kHz for one at 44.1
    EXPECT_NEAR(doubled.factor(0.95f) * doubled.factor(0.95f), 0.95f, 1e-6f);
    EXPECT_EQ(doubled.factor(0.0f), 0.0f);
    EXPECT_NEAR(doubled.samples(32.0f), 64.0f, 1e-4f);
    EXPECT_NEAR(doubled.per_sample(1e-7f), 0.5e-7f, 1e-13f);
}

}  // namespace
