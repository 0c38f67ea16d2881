// The dynamics unit at other sample rates: with the fitted filter and input delay its
// small-signal response in Hz (gain and lag) is the one it has at 44.1 kHz.
#include "dsp/Os2DistortRateFit.h"
#include "dsp/os2Distort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace {

// The unit's steady response to a sine of frequency f at the given rate, the sample
// by which the engine hands it the lattice's output included: a complex gain whose
// phase is the lag.
std::complex<double> measure(double rate, double f)
{
    os2Distort unit;
    unit.setFilterCoefficients(usp::Os2DistortRateFit::at(rate));
    unit.amount = 1e-8f;   // no saturation, no compression (threshold 0 dB)
    const double w = 2.0 * std::numbers::pi * f / rate;
    const int settle = static_cast<int>(0.02 * rate);
    const int length = static_cast<int>(0.1 * rate);
    std::complex<double> sum = 0.0;
    for (int n = 0; n < settle + length; ++n) {
        const float y = unit.Process(static_cast<float>(0.01 * std::cos(w * (n - 1))));
        if (n >= settle) sum += static_cast<double>(y) * std::polar(1.0, -w * n);
    }
    return sum * (2.0 / (0.01 * length));
}

TEST(Os2DistortRateFit, At44100HzAndForNoRateTheUnitKeepsItsOwnFilter)
{
    os2Distort own;
    for (double rate : {44100.0, 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN()}) {
        const usp::Os2DistortRateFit::Coefficients c = usp::Os2DistortRateFit::at(rate);
        EXPECT_EQ(c.feedback2, own.filter->feedback[2]) << rate;
        EXPECT_EQ(c.feedback4, own.filter->feedback[4]) << rate;
        EXPECT_EQ(c.feedforward0, own.filter->feedforward[0]) << rate;
        EXPECT_EQ(c.feedforward2, own.filter->feedforward[2]) << rate;
        EXPECT_EQ(c.feedforward4, own.filter->feedforward[4]) << rate;
        EXPECT_EQ(c.inputDelay, 0) << rate;
    }
}

// Gain within 0.7 dB and lag within 6 microseconds of 44.1 kHz's up to 16 kHz (the
// unit's own filter misses by up to 2.7 dB and 45 microseconds at 192 kHz); below
// 44.1 kHz the gain alone (a lag shorter than there is not to be had).
TEST(Os2DistortRateFit, TheResponseInHzIsTheOneAt44100Hz)
{
    struct Case {
        double rate;
        bool lag;
    };
    const Case cases[] = {{22050.0, false}, {32000.0, false}, {48000.0, true}, {88200.0, true},
                          {96000.0, true}, {192000.0, true}};
    for (const Case& c : cases) {
        for (double f : {100.0, 1000.0, 4000.0, 8000.0, 10000.0, 12000.0, 16000.0}) {
            if (f > 0.45 * c.rate) continue;
            const std::complex<double> reference = measure(44100.0, f);
            const std::complex<double> h = measure(c.rate, f);
            EXPECT_NEAR(20.0 * std::log10(std::abs(h) / std::abs(reference)), 0.0, 0.7)
                << f << " Hz at " << c.rate << " Hz";
            if (c.lag && f >= 1000.0) {
                const double lag = -std::arg(h / reference) / (2.0 * std::numbers::pi * f);
                EXPECT_NEAR(lag * 1e6, 0.0, 6.0) << f << " Hz at " << c.rate << " Hz";
            }
        }
    }
}

// Above the band it matches, the gain stays at or below the reference's at 16 kHz:
// nothing the loop could ring at beyond what 44.1 kHz holds.
TEST(Os2DistortRateFit, AboveTheBandTheGainFallsAway)
{
    const double limit = std::abs(measure(44100.0, 16000.0));
    for (double rate : {96000.0, 192000.0}) {
        for (double f = 20000.0; f < 0.5 * rate; f += 0.05 * rate)
            EXPECT_LE(std::abs(measure(rate, f)), 1.05 * limit) << f << " Hz at " << rate << " Hz";
    }
}

}  // namespace
