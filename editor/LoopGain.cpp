#include "editor/LoopGain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <numbers>

#include "dsp/Os2DistortCoefficients.h"
#include "dsp/Os2DistortRateFit.h"
#include "dsp/Os2DistortStages.h"
#include "editor/LatticeResponse.h"
#include "engine/RateMapping.h"

namespace tsv::editor {

namespace {

using cd = std::complex<double>;

// The dynamics unit's impulse response below its threshold with Sat 0: its two calls
// of the filter per sample on the half-sample point and the sample two back, the
// taps at even distances only (see Os2DistortCoefficients.h), the second call's output
// kept. 48 samples: the filter's poles lie within 0.25 of the origin per call.
constexpr int kDynamicsLength = 48;

std::array<double, kDynamicsLength> dynamicsImpulse() {
    using usp::kOs2DistortDenominator;
    using usp::kOs2DistortNumerator;
    std::array<double, kDynamicsLength> h{};
    double history[4] = {0.0, 0.0, 0.0, 0.0};
    double s1 = 0.0, s2 = 0.0;   // the filter's states of the last two calls
    const auto call = [&](double x) {
        const double s = x - kOs2DistortDenominator[2] * s1 - kOs2DistortDenominator[4] * s2;
        const double y = (s + x) * kOs2DistortNumerator[0] + kOs2DistortNumerator[2] * s1 + kOs2DistortNumerator[4] * s2;
        s2 = s1;
        s1 = s;
        return y;
    };
    for (int n = 0; n < kDynamicsLength; ++n) {
        std::copy(history + 1, history + 4, history);
        history[3] = n == 0 ? 1.0 : 0.0;
        call(usp::Os2DistortStages<double, double>::halfSamplePoint(history[0], history[1], history[2], history[3]));
        h[static_cast<std::size_t>(n)] = call(history[1]);
    }
    return h;
}

cd unitDelay(double frequency, double sample_rate) {
    return std::polar(1.0, -2.0 * std::numbers::pi * frequency / sample_rate);
}

// The largest eigenvalue magnitude of [[a, b], [c, d]].
double spectralRadius(cd a, cd b, cd c, cd d) {
    const cd half = 0.5 * (a + d);
    const cd root = std::sqrt(half * half - (a * d - b * c));
    return std::max(std::abs(half + root), std::abs(half - root));
}

// The dynamics units' filter coefficients and input delay at a rate other than 44.1 kHz,
// as the engine sets them (fitted once per rate, so kept for the last rate asked for).
usp::Os2DistortRateFit::Coefficients dynamicsCoefficients(double sample_rate) {
    static std::mutex mutex;
    static double rate = 0.0;
    static usp::Os2DistortRateFit::Coefficients coefficients;
    const std::lock_guard<std::mutex> lock(mutex);
    // The engine's rate is a float.
    const double wanted = static_cast<float>(sample_rate);
    if (wanted != rate) {
        coefficients = usp::Os2DistortRateFit::at(wanted);
        rate = wanted;
    }
    return coefficients;
}

}  // namespace

cd LoopGain::dynamicsAt(double frequency, double sample_rate) {
    if (static_cast<float>(sample_rate) != 44100.0f) {
        return usp::Os2DistortRateFit::response(dynamicsCoefficients(sample_rate),
                                                2.0 * std::numbers::pi * frequency / sample_rate);
    }
    static const std::array<double, kDynamicsLength> h = dynamicsImpulse();
    const cd z1 = unitDelay(frequency, sample_rate);
    cd sum = 0.0, zn = 1.0;
    for (double v : h) {
        sum += v * zn;
        zn *= z1;
    }
    return sum;
}

cd LoopGain::toneAt(double frequency, double sample_rate, float cutoff) {
    const cd z1 = unitDelay(frequency, sample_rate);
    // As the engine sets them at this rate: the low-pass coefficient and the high-pass
    // pole mapped from their values at 44.1 kHz.
    const vx::RateMapping rate(static_cast<float>(sample_rate));
    const double c = rate.one_pole_coefficient(cutoff);
    const double pole = rate.factor(1.0f + -0.02f * cutoff);
    const cd high = pole * (1.0 - z1) / (1.0 - pole * z1);
    const cd low = c / (1.0 - (1.0 - c) * z1);
    return high * low;
}

double LoopGain::gainAt(const Loop& loop, double f) { return gainAt(loop, f, 128); }

double LoopGain::gainAt(const Loop& loop, double f, int phases) {
    const double rate = loop.sample_rate;
    const cd delay = unitDelay(f, rate);
    const cd dynamics = dynamicsAt(f, rate);
    const auto lattice = [&](const Channel& ch) {
        return LatticeResponse::at(f, rate, ch.coefficients, ch.order, ch.warp);
    };
    const auto tap = [&](const Channel& ch, cd h) {
        return toneAt(f, rate, ch.cutoff) * (1.0 + static_cast<double>(ch.saturation)) * dynamics * delay * h;
    };
    const cd h_l = lattice(loop.left);
    const cd h_r = lattice(loop.right);
    const cd tap_l = tap(loop.left, h_l);
    const cd tap_r = tap(loop.right, h_r);
    // From the delays' outputs to their inputs: [L <- L, L <- R; R <- L, R <- R].
    const cd a = double(loop.feedback_ll) * tap_l;
    const cd b = double(loop.feedback_rl) * tap_r;
    const cd c = double(loop.feedback_lr) * h_l;
    const cd d = double(loop.feedback_rr) * tap_r;
    if (std::abs(b) == 0.0 || std::abs(c) == 0.0) return std::max(std::abs(a), std::abs(d));
    // The right delay's phase relative to the left one's, round the circle.
    double largest = 0.0;
    for (int k = 0; k < phases; ++k) {
        const cd turn = std::polar(1.0, 2.0 * std::numbers::pi * k / phases);
        largest = std::max(largest, spectralRadius(a, b * turn, c, d * turn));
    }
    return largest;
}

LoopGain::Peak LoopGain::peak(const Loop& loop) {
    Peak best;
    if (!(loop.sample_rate > 0.0)) return best;
    const double lowest = 5.0;
    const double highest = 0.4999 * loop.sample_rate;
    // A logarithmic grid fine enough for the narrowest resonances of a warped lattice
    // (a step of 0.17 %), then the best point refined between its neighbours.
    // The search runs with 16 relative phases, the refinement with the full count.
    constexpr int kPoints = 4096;
    constexpr int kSearchPhases = 16;
    const double ratio = std::pow(highest / lowest, 1.0 / (kPoints - 1));
    double best_gain = 0.0;
    int best_index = 0;
    double f = lowest;
    for (int i = 0; i < kPoints; ++i, f *= ratio) {
        const double g = gainAt(loop, f, kSearchPhases);
        if (g > best_gain) {
            best_gain = g;
            best_index = i;
        }
    }
    if (!(best_gain > 0.0) || !std::isfinite(best_gain)) {
        if (std::isinf(best_gain)) best.db = 400.0;
        return best;
    }
    // Golden-section search on [previous, next] grid point.
    double lo = lowest * std::pow(ratio, std::max(best_index - 1, 0));
    double hi = std::min(highest, lowest * std::pow(ratio, best_index + 1));
    double best_f = lowest * std::pow(ratio, best_index);
    best_gain = gainAt(loop, best_f);
    const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
    double x1 = hi - golden * (hi - lo), x2 = lo + golden * (hi - lo);
    double g1 = gainAt(loop, x1), g2 = gainAt(loop, x2);
    for (int i = 0; i < 40; ++i) {
        if (g1 > g2) {
            hi = x2;
            x2 = x1;
            g2 = g1;
            x1 = hi - golden * (hi - lo);
            g1 = gainAt(loop, x1);
        } else {
            lo = x1;
            x1 = x2;
            g1 = g2;
            x2 = lo + golden * (hi - lo);
            g2 = gainAt(loop, x2);
        }
    }
    const double refined_f = g1 > g2 ? x1 : x2;
    const double refined = std::max(g1, g2);
    if (refined > best_gain) {
        best_gain = refined;
        best_f = refined_f;
    }
    best.db = 20.0 * std::log10(best_gain);
    best.frequency = best_f;
    return best;
}

}  // namespace tsv::editor
