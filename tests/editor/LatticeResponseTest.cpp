// The filter picture's response against the real lattice filter: an impulse through
// the dsp unit, its spectrum taken by a direct Fourier sum in double precision, and
// the computed response, at frequencies across the band and at the resonance peak.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "dsp/CUnitWIIRLattice.h"
#include "editor/LatticeResponse.h"

namespace tsv::editor {
namespace {

using Lattice = usp::CUnitWIIRLattice<float, 101l>;
constexpr double kRate = 48000.0;

struct Case {
    const char* name;
    int order;
    float warp;
    // Reflection coefficients as the engine hands them (before the unit negates them).
    std::vector<float> reflection;
};

// Coefficients like those of a bitmap column: grey values between 0 and 1, slowly
// varying, times a resonance below 1.
std::vector<float> columnLike(int n, float scale) {
    std::vector<float> k(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) k[static_cast<std::size_t>(i)] = scale * (0.5f + 0.4f * std::sin(0.37f * i + 0.2f));
    return k;
}

// A filter with these coefficients held still: current = target, resonance 1, so the
// coefficient update only refreshes the loop and allpass gains.
std::vector<float> impulseResponse(const Case& c, std::vector<float>& held, std::size_t length) {
    Lattice lattice;
    lattice.setOrder(c.order);
    lattice.resonance = 1.0f;
    lattice.glide = 0.0f;
    lattice.warp = c.warp;
    lattice.setReflectionCoefficients(c.reflection.data(), static_cast<int>(c.reflection.size()));
    lattice.tickCoefficients();
    held.assign(lattice.coefficients, lattice.coefficients + lattice.order);
    std::vector<float> h(length);
    for (std::size_t n = 0; n < length; ++n) h[n] = lattice.tick(n == 0 ? 1.0f : 0.0f);
    return h;
}

double measuredDb(const std::vector<float>& h, double frequency) {
    const double w = 2.0 * std::numbers::pi * frequency / kRate;
    std::complex<double> sum = 0.0;
    for (std::size_t n = 0; n < h.size(); ++n) sum += static_cast<double>(h[n]) * std::polar(1.0, -w * static_cast<double>(n));
    return 20.0 * std::log10(std::abs(sum));
}

TEST(LatticeResponse, MatchesTheMeasuredResponseOfTheDspUnit) {
    const std::vector<Case> cases = {
        {"plain order 2", 2, 0.0f, {-0.5f, 0.3f}},
        {"warped order 2", 2, 0.5f, {-0.5f, 0.3f}},
        {"order 15, warp 0.3", 15, 0.3f, columnLike(15, 0.8f)},
        {"order 40, warp 0.7", 40, 0.7f, columnLike(40, 0.6f)},
        {"order 80, warp 0.8", 80, 0.8f, columnLike(80, 0.4f)},
        {"order 80, negative coefficients", 80, 0.5f, columnLike(80, -0.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> held;
        const std::vector<float> h = impulseResponse(c, held, 1u << 17);
        LatticeResponse response(40);
        response.compute(kRate, held.data(), c.order, c.warp);
        const auto& f = response.frequencies();
        const auto& m = response.magnitudesDb();
        int compared = 0;
        for (std::size_t i = 0; i < f.size(); ++i) {
            // The unit runs in float: its rounding noise (some 1e-7 of its states) and
            // the slow tail of a strongly warped filter left after 2^17 samples stay
            // below 1e-4 of the impulse's level, i.e. -80 dB. Where the response is at
            // least -30 dB they change it by less than 0.03 dB; 0.05 dB is still far
            // below any error of a pole, a sign or the warp, which move the curve by dBs.
            if (m[i] < -30.0) continue;
            EXPECT_NEAR(m[i], measuredDb(h, f[i]), 0.05) << "at " << f[i] << " Hz";
            ++compared;
        }
        EXPECT_GE(compared, 10);
        // The peak, where a wrong pole shows most.
        const double peak = f[static_cast<std::size_t>(std::max_element(m.begin(), m.end()) - m.begin())];
        EXPECT_NEAR(response.peakDb(), measuredDb(h, peak), 0.05);
    }
}

TEST(LatticeResponse, ClosedFormsOfSmallFilters) {
    // Order 1 without warp: 1 / (1 - k z^-1), k = 0.5 stored: +6.02 dB at 0 Hz,
    // -3.52 dB at half the rate.
    const float one[] = {0.5f};
    EXPECT_NEAR(LatticeResponse::magnitudeDb(0.0, kRate, one, 1, 0.0), 20.0 * std::log10(2.0), 1e-9);
    EXPECT_NEAR(LatticeResponse::magnitudeDb(kRate / 2, kRate, one, 1, 0.0), 20.0 * std::log10(1.0 / 1.5), 1e-9);
    // The warp leaves the values at 0 Hz and half the rate where they are (D(1) = 1,
    // D(-1) = -1) and moves everything in between.
    EXPECT_NEAR(LatticeResponse::magnitudeDb(0.0, kRate, one, 1, 0.6), 20.0 * std::log10(2.0), 1e-9);
    EXPECT_GT(std::fabs(LatticeResponse::magnitudeDb(2000.0, kRate, one, 1, 0.6) -
                        LatticeResponse::magnitudeDb(2000.0, kRate, one, 1, 0.0)),
              1.0);
    // No stages: flat.
    LatticeResponse flat(50);
    flat.compute(kRate, one, 0, 0.5);
    EXPECT_DOUBLE_EQ(flat.peakDb(), 0.0);
    EXPECT_DOUBLE_EQ(flat.floorDb(), 0.0);
}

TEST(LatticeResponse, FrequencyAxisIsLogarithmicAndBelowHalfTheRate) {
    LatticeResponse r(200, 20.0, 20000.0);
    const float k[] = {0.1f, 0.1f};
    r.compute(32000.0, k, 2, 0.0);
    ASSERT_EQ(r.frequencies().size(), 200u);
    EXPECT_DOUBLE_EQ(r.frequencies().front(), 20.0);
    EXPECT_NEAR(r.frequencies().back(), 0.49 * 32000.0, 1e-6);
    const double ratio = r.frequencies()[1] / r.frequencies()[0];
    for (std::size_t i = 2; i < r.frequencies().size(); ++i)
        EXPECT_NEAR(r.frequencies()[i] / r.frequencies()[i - 1], ratio, 1e-9);
    r.compute(96000.0, k, 2, 0.0);
    EXPECT_NEAR(r.frequencies().back(), 20000.0, 1e-6);
}

}  // namespace
}  // namespace tsv::editor
