#pragma once
// The settings the effect defines per sample or per control block, mapped so that what
// a listener hears is the same at every sample rate: filter frequencies in Hz, glide
// times in seconds. 44100 Hz is the rate they were made for; there every mapping is the
// identity and is not computed at all.
//
// - The lattice's warp. The warped frequency axis of the first-order allpass
//   D(z) = (z^-1 - w) / (1 - w z^-1) is tan(v / 2) = a tan(u / 2) with a = (1 + w) / (1 - w),
//   u the frequency in radians per sample. At rate R, u = 2 pi f / R; keeping the axis in
//   Hz the same for f well below both Nyquist frequencies, a tan(pi f / 44100) =
//   a' tan(pi f / R) ~ a' pi f / R, gives a' = a R / 44100, w' = (a' - 1) / (a' + 1). At
//   R = 96000 it holds within 1 % up to 3 kHz and 5 % up to 7 kHz; above, the extra
//   band of the higher rate takes the top of the warped axis.
// - One-pole factors (a glide that keeps g of a difference per control block or per
//   sample: the lattice's coefficient glide, its warp and resonance smoothing, the
//   compressor gain's glide): g' = g^(44100 / R), the same time constant in seconds.
// - The tone filter's low-pass coefficient c (y += c (x - y), |H(u)|^2 =
//   c^2 / (1 - 2 p cos u + p^2) with the pole p = 1 - c): the same gain at 0 Hz (1) and
//   at a matching frequency m (6 kHz, or 0.3 R at low rates) as at 44100 Hz. With
//   G = |H(2 pi m / 44100)|^2 and v = 2 pi m / R, (1 - p')^2 = G (1 - 2 p' cos v + p'^2)
//   gives p' = B - sqrt(B^2 - 1), B = (1 - G cos v) / (1 - G). A pole that only keeps
//   the same time constant (p^(44100 / R)) leaves the higher rates darker: 0.5 dB less at
//   10 kHz per pass at 96 kHz with Cutoff 0.8, and a feedback loop repeats the pass.
// - The tone filter's high-pass pole (about 140 Hz): p^(44100 / R), the same time constant.
// - Per-sample floors and counts: times 44100 / R or R / 44100.
// - The dynamics unit's filter and its input delay: usp::Os2DistortRateFit, fitted once
//   per rate when the engine is reset at it.
#include <algorithm>
#include <cmath>

namespace vx {

class RateMapping {
public:
    static constexpr double reference_rate = 44100.0;

    explicit RateMapping(float sample_rate = 44100.0f)
        : identity_(!(sample_rate > 0.0f) || sample_rate == 44100.0f),
          ratio_(identity_ ? 1.0 : static_cast<double>(sample_rate) / reference_rate) {}

    bool identity() const { return identity_; }
    // Rate / 44100.
    double ratio() const { return ratio_; }

    float warp(float w) const {
        if (identity_) return w;
        const double up = ratio_ * (1.0 + static_cast<double>(w));
        const double down = 1.0 - static_cast<double>(w);
        return static_cast<float>((up - down) / (up + down));
    }
    float factor(float g) const {
        if (identity_ || !(g > 0.0f)) return g;
        return static_cast<float>(std::pow(static_cast<double>(g), 1.0 / ratio_));
    }
    float one_pole_coefficient(float c) const {
        if (identity_) return c;
        return static_cast<float>(match(c, reference_rate, ratio_ * reference_rate));
    }
    // The inverse of one_pole_coefficient.
    float reference_coefficient(float c) const {
        if (identity_) return c;
        return static_cast<float>(match(c, ratio_ * reference_rate, reference_rate));
    }
    // A number of samples or a per-sample amount at 44100 Hz, at this rate.
    float samples(float at_reference) const { return identity_ ? at_reference : static_cast<float>(at_reference * ratio_); }
    float per_sample(float at_reference) const { return identity_ ? at_reference : static_cast<float>(at_reference / ratio_); }

private:
    // The coefficient at rate `to` whose low-pass has the gain of c's at rate `from`
    // at the matching frequency.
    double match(float c, double from, double to) const {
        const double pi = 3.14159265358979323846;
        const double m = std::min(6000.0, 0.3 * std::min(from, to));
        const double p = 1.0 - static_cast<double>(c);
        if (!(p > 0.0)) return c;              // no pole: passes everything at every rate
        if (!(p < 1.0)) return 0.0;            // passes nothing
        const double gain = (1.0 - p) * (1.0 - p) / (1.0 - 2.0 * p * std::cos(2.0 * pi * m / from) + p * p);
        if (!(gain < 1.0)) return c;
        const double b = (1.0 - gain * std::cos(2.0 * pi * m / to)) / (1.0 - gain);
        return 1.0 - (b - std::sqrt(std::max(0.0, b * b - 1.0)));
    }

    bool identity_;
    double ratio_;
};

}  // namespace vx
