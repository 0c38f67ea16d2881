#include "dsp/Os2DistortRateFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <utility>

#include "dsp/Os2DistortCoefficients.h"

namespace usp {

namespace {

using cd = std::complex<double>;

// The biquad over the filter's calls: numerator n0, n1, n2 and denominator 1, b1, b2.
using Biquad = std::array<double, 5>;

constexpr double kReferenceRate = 44100.0;
constexpr int kBand = 40;       // fitted frequencies, 0 Hz to the band's top
constexpr int kAbove = 24;      // checked frequencies above the band
constexpr int kPoints = kBand + kAbove;

cd biquadResponse(const Biquad& q, double w) {
    const auto [n0, n1, n2, b1, b2] = q;
    const cd z = std::polar(1.0, -w);
    const cd even = n0 + (n2 - n1 * b1 + n0 * b2) * z + n2 * b2 * z * z;
    const cd odd = (n1 - n0 * b1) + (n1 * b2 - n2 * b1) * z;
    const cd denominator = 1.0 + (2.0 * b2 - b1 * b1) * z + b2 * b2 * z * z;
    const cd half = (-1.0 + 9.0 * z + 9.0 * z * z - z * z * z) / 16.0;
    return (z * z * even + odd * half) / denominator;
}

// Poles of the biquad inside the unit circle, with a margin.
bool stable(const Biquad& q) { return std::fabs(q[4]) < 0.98 && std::fabs(q[3]) < 0.98 * (1.0 + q[4]); }

Biquad biquadOf(const Os2DistortRateFit::Coefficients& c) {
    const double c0 = c.feedforward0, c1 = c.feedforward2, c2 = c.feedforward4;
    const double b1 = -static_cast<double>(c.feedback2), b2 = -static_cast<double>(c.feedback4);
    return {2.0 * c0, c0 * b1 + c1, c0 * b2 + c2, b1, b2};
}

Os2DistortRateFit::Coefficients coefficientsOf(const Biquad& q) {
    const double c0 = 0.5 * q[0];
    Os2DistortRateFit::Coefficients c;
    c.feedback2 = static_cast<float>(-q[3]);
    c.feedback4 = static_cast<float>(-q[4]);
    c.feedforward0 = static_cast<float>(c0);
    c.feedforward2 = static_cast<float>(q[1] - c0 * q[3]);
    c.feedforward4 = static_cast<float>(q[2] - c0 * q[4]);
    return c;
}

// The fit at one rate: the frequencies (radians per sample at that rate), the wanted
// responses, and which are limits (above the band) rather than targets. With `delay`
// (whole samples before the unit) the fit is to the complex response, the sample by
// which the unit takes the lattice's output included: in a loop the unit's path meets
// the cross feedback that bypasses it, and their sum depends on the lag in seconds.
// Without, it is to the magnitude alone.
class Problem {
public:
    static constexpr int kResiduals = 2 * kBand + kAbove;

    Problem(const Biquad& reference, double rate, int delay = -1) : delay_(delay) {
        const double pi = std::numbers::pi;
        const double top = std::min(16000.0, 0.45 * std::min(rate, kReferenceRate));
        const double nyquist = 0.5 * rate;
        for (int k = 0; k < kBand; ++k) {
            const double f = top * k / (kBand - 1);
            w_[k] = 2.0 * pi * f / rate;
            const double u = 2.0 * pi * f / kReferenceRate;
            wanted_[k] = biquadResponse(reference, u) * std::polar(1.0, -u);
        }
        count_ = kBand;
        if (nyquist > 1.05 * top) {
            for (int k = 1; k <= kAbove; ++k) {
                const double f = top + (nyquist - top) * k / kAbove;
                w_[count_] = 2.0 * pi * f / rate;
                // At most the reference's gain there, and beyond its band its gain at
                // its Nyquist frequency.
                wanted_[count_] = biquadResponse(reference, 2.0 * pi * std::min(f, 0.5 * kReferenceRate) / kReferenceRate);
                ++count_;
            }
        }
    }

    int residualCount() const { return delay_ < 0 ? count_ : count_ + kBand; }

    void residuals(const Biquad& q, std::array<double, kResiduals>& r) const {
        for (int k = 0; k < count_; ++k) {
            const cd h = biquadResponse(q, w_[k]);
            const double e = decibels(std::abs(h)) - decibels(std::abs(wanted_[k]));
            // 0 Hz's gain, the level of the loop's slow part, is held tighter.
            r[k] = k == 0 ? 10.0 * e : k < kBand ? e : std::max(0.0, e);
            if (delay_ >= 0 && k < kBand) {
                // The phase error: a radian weighs as a quarter of a neper of gain.
                const cd model = h * std::polar(1.0, -w_[k] * (1.0 + delay_));
                r[count_ + k] = kPhaseWeight * std::arg(model / wanted_[k]);
            }
        }
    }

    double cost(const Biquad& q) const {
        std::array<double, kResiduals> r{};
        residuals(q, r);
        double sum = 0.0;
        for (int k = 0; k < residualCount(); ++k) sum += r[k] * r[k];
        return std::isfinite(sum) ? sum : HUGE_VAL;
    }

private:
    static constexpr double kPhaseWeight = 0.1 * 8.685889638065037;   // dB per radian
    static double decibels(double magnitude) { return 20.0 * std::log10(magnitude); }

    std::array<double, kPoints> w_{};
    std::array<cd, kPoints> wanted_{};
    int count_ = 0;
    int delay_;
};

// Solves a x = b for 5 unknowns (partial pivoting); false when singular.
bool solve(std::array<std::array<double, 6>, 5>& m, Biquad& x) {
    for (int i = 0; i < 5; ++i) {
        int pivot = i;
        for (int k = i + 1; k < 5; ++k)
            if (std::fabs(m[k][i]) > std::fabs(m[pivot][i])) pivot = k;
        std::swap(m[i], m[pivot]);
        if (!(std::fabs(m[i][i]) > 0.0)) return false;
        for (int k = 0; k < 5; ++k) {
            if (k == i) continue;
            const double f = m[k][i] / m[i][i];
            for (int j = i; j < 6; ++j) m[k][j] -= f * m[i][j];
        }
    }
    for (int i = 0; i < 5; ++i) x[i] = m[i][5] / m[i][i];
    return true;
}

// Levenberg-Marquardt steps on q; keeps q where no step lowers the cost.
void refine(const Problem& problem, Biquad& q, int iterations) {
    double cost = problem.cost(q);
    double lambda = 1e-3;
    const int n = problem.residualCount();
    for (int it = 0; it < iterations; ++it) {
        std::array<double, Problem::kResiduals> r{};
        problem.residuals(q, r);
        std::array<std::array<double, Problem::kResiduals>, 5> jacobian{};
        for (int j = 0; j < 5; ++j) {
            Biquad moved = q;
            const double h = 1e-7 * std::max(1.0, std::fabs(q[j]));
            moved[j] += h;
            std::array<double, Problem::kResiduals> rm{};
            problem.residuals(moved, rm);
            for (int k = 0; k < n; ++k) jacobian[j][k] = (rm[k] - r[k]) / h;
        }
        std::array<std::array<double, 5>, 5> a{};
        Biquad g{};
        for (int i = 0; i < 5; ++i) {
            for (int k = 0; k < n; ++k) g[i] += jacobian[i][k] * r[k];
            for (int j = 0; j < 5; ++j)
                for (int k = 0; k < n; ++k) a[i][j] += jacobian[i][k] * jacobian[j][k];
        }
        bool lowered = false;
        for (int attempt = 0; attempt < 24 && !lowered; ++attempt) {
            std::array<std::array<double, 6>, 5> m{};
            for (int i = 0; i < 5; ++i) {
                for (int j = 0; j < 5; ++j) m[i][j] = a[i][j];
                m[i][i] += lambda * (a[i][i] + 1e-12);
                m[i][5] = -g[i];
            }
            Biquad step{};
            if (solve(m, step)) {
                Biquad next = q;
                for (int i = 0; i < 5; ++i) next[i] += step[i];
                const double c = stable(next) ? problem.cost(next) : HUGE_VAL;
                if (c < cost) {
                    q = next;
                    cost = c;
                    lambda = std::max(lambda * 0.3, 1e-12);
                    lowered = true;
                    continue;
                }
            }
            lambda *= 10.0;
        }
        if (!lowered) break;
    }
}

}  // namespace

Os2DistortRateFit::Coefficients Os2DistortRateFit::reference() {
    Coefficients c;
    c.feedback2 = -static_cast<float>(kOs2DistortDenominator[2]);
    c.feedback4 = -static_cast<float>(kOs2DistortDenominator[4]);
    c.feedforward0 = static_cast<float>(kOs2DistortNumerator[0]);
    c.feedforward2 = static_cast<float>(kOs2DistortNumerator[2]);
    c.feedforward4 = static_cast<float>(kOs2DistortNumerator[4]);
    return c;
}

Os2DistortRateFit::Coefficients Os2DistortRateFit::at(double sample_rate) {
    const Coefficients own = reference();
    if (!(sample_rate > 0.0) || sample_rate == kReferenceRate || !std::isfinite(sample_rate)) return own;
    const Biquad target = biquadOf(own);
    // The magnitude first: eight steps per octave between the rates, each a few
    // iterations from the last.
    Biquad shape = target;
    const double octaves = std::log2(sample_rate / kReferenceRate);
    const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(octaves) * 8.0)));
    for (int s = 1; s <= steps; ++s) {
        const double rate = s == steps ? sample_rate : kReferenceRate * std::exp2(octaves * s / steps);
        refine(Problem(target, rate), shape, s == steps ? 80 : 16);
    }
    // Then the lag: the whole samples that bring the fitted unit's lag at 4 kHz (the
    // sample it takes its input later included) to the reference's in seconds, and
    // the complex fit around them.
    const double pi = std::numbers::pi;
    const auto lag = [](const Biquad& q, double w) {
        const double dw = 1e-4;
        return 1.0 - std::arg(biquadResponse(q, w + dw) / biquadResponse(q, w - dw)) / (2.0 * dw);
    };
    const double wanted = lag(target, 2.0 * pi * 4000.0 / kReferenceRate) / kReferenceRate;
    const double has = lag(shape, 2.0 * pi * 4000.0 / sample_rate) / sample_rate;
    const int estimate = static_cast<int>(std::lround((wanted - has) * sample_rate));
    // Below 44100 Hz the unit lags more than there, and no input delay helps.
    if (sample_rate < kReferenceRate) {
        const Problem problem(target, sample_rate);
        const Biquad rounded = biquadOf(coefficientsOf(shape));
        if (!stable(rounded) || !(problem.cost(rounded) < problem.cost(target))) return own;
        return coefficientsOf(rounded);
    }
    Biquad best = target;
    int bestDelay = 0;
    double bestCost = Problem(target, sample_rate, 0).cost(target);   // the unit's own
    for (int d = std::max(0, estimate - 1); d <= std::min(kMaxInputDelay, estimate + 1); ++d) {
        const Problem problem(target, sample_rate, d);
        Biquad q = shape;
        refine(problem, q, 80);
        // What the unit plays is the rounded coefficients.
        Coefficients c = coefficientsOf(q);
        const Biquad rounded = biquadOf(c);
        const double cost = stable(rounded) ? problem.cost(rounded) : HUGE_VAL;
        if (cost < bestCost) {
            best = rounded;
            bestDelay = d;
            bestCost = cost;
        }
    }
    if (best == target) return own;   // the fit does not do better than the unit's own
    Coefficients fitted = coefficientsOf(best);
    fitted.inputDelay = bestDelay;
    return fitted;
}

std::complex<double> Os2DistortRateFit::response(const Coefficients& c, double w) {
    return biquadResponse(biquadOf(c), w) * std::polar(1.0, -w * c.inputDelay);
}

}  // namespace usp
