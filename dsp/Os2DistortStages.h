#pragma once
// The arithmetic of the dynamics unit (os2Distort) and its recursive filter (Filter),
// shared by the single unit and the two-unit pass (os2DistortPair), so that every path
// forms each value with the same operations in the same order.
//
// F is the float lane type and D the double lane type: float and double for one
// channel, FloatPair and DoublePair for both side by side. The choices are selects,
// not branches: both candidates are formed and one is kept, which gives the same value
// and keeps unpredictable comparisons (the envelope's attack or release, the clip)
// from costing a branch.

#include "dsp/FastLog10.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace usp {

// The scalar lane operations the stages use on float and double.
inline bool greater(float a, float b) { return a > b; }
inline bool less(float a, float b) { return a < b; }
inline float select(bool mask, float a, float b)
{
    const std::uint32_t m = 0u - static_cast<std::uint32_t>(mask);
    return std::bit_cast<float>((std::bit_cast<std::uint32_t>(a) & m) | (std::bit_cast<std::uint32_t>(b) & ~m));
}
inline double widen(float f) { return static_cast<double>(f); }
inline float narrow(double d) { return static_cast<float>(d); }

template <typename F, typename D>
struct Os2DistortStages {
    // Four-point cubic at the half-sample point between h1 and h2, from the last four
    // inputs h0 (oldest) to h3.
    static F halfSamplePoint(F h0, F h1, F h2, F h3)
    {
        const F a = (h2 - h0) * F(0.5f);
        const F b = h1 - h2;
        const F c = (h3 - h1) * F(0.5f);
        const F w = a + b;
        const F v = (b + w) + c;
        return ((((v * F(0.5f) - (w + v)) * F(0.5f)) + a) * F(0.5f)) + h1;
    }

    // The smoothed mean square after input x.
    static F envelope(F envelope, F x, F offset, F attack, F release)
    {
        const F s = x * x + offset;
        const F k = select(greater(s, envelope), attack, release);
        return ((envelope - s) * k + s) + F(1e-10f);
    }

    // The compressor gain one glide step towards target, keeping `glide` of the distance
    // (0.95 at 44100 Hz; the engine maps it to the rate).
    static F gain(F gain, F target, F glide) { return (gain - target) * glide + target; }

    // The saturation curve with the given amount, clipped to [-1, 1].
    static F saturate(F u, F amount)
    {
        const F curve = u + ((F(1.0f) - u * u) * u) * amount;
        return select(greater(u, F(1.0f)), F(1.0f), select(less(u, F(-1.0f)), F(-1.0f), curve));
    }

    // Filter: one stored state b into the feedback and feed-forward sums.
    static void filterTap(F& feedback, F& feedforward, F b, F feedbackCoefficient, F feedforwardCoefficient)
    {
        feedback = feedback + b * feedbackCoefficient;
        feedforward = feedforward + b * feedforwardCoefficient;
    }

    // Filter: the first tap with a nonzero state b, on sums that so far hold only
    // products of +0 with finite coefficients: such sums are +0, and adding +0 to a
    // product gives what adding those sums gives, also for a product of -0.
    static void filterTapsAfterZeros(F& feedback, F& feedforward, F b, F feedbackCoefficient, F feedforwardCoefficient)
    {
        feedback = b * feedbackCoefficient + F(0.0f);
        feedforward = b * feedforwardCoefficient + F(0.0f);
    }

    // Filter: closes a call with input x; `state` receives the new state to store and
    // the output is returned.
    static F filterClose(D x, D dither, F feedback, F feedforward, F direct, F& state)
    {
        const D s = x + dither + widen(feedback);
        state = narrow(s);
        return narrow((widen(state) + x) * widen(direct) + widen(feedforward));
    }
};

// The gain the compressor glides towards at the given envelope: 1 unless the threshold
// lies below 1 and the level of the envelope above it.
inline float compressorTarget(float envelope, float threshold, float thresholdLog, float ratioFactor)
{
    float target = 1.0f;
    if (threshold < 1.0f) {
        const float level = fastLog10(envelope) * 0.5f;
        if (level > thresholdLog)
            target = std::exp(-(level - thresholdLog) * ratioFactor * 2.3025851f);
    }
    return target;
}

}  // namespace usp
