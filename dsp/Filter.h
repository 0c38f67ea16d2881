#pragma once
// Recursive filter running on the ring buffer of a SmoothDelay<float>. Its
// write position advances by two per call, so the taps at odd distances read
// positions that are never written: in effect a second-order recursion over
// the states of the previous two calls.

#include "dsp/Os2DistortStages.h"
#include "dsp/SmoothDelay.h"

#include <cstdint>
#include <memory>

template <int N>
class Filter final : public SmoothDelay<float> {
    static_assert(N >= 1, "a filter reads at least the direct coefficient");

public:
    Filter()
        : SmoothDelay<float>(2048.0f),
          feedback(new float[N + 1]()),
          feedforward(new float[N + 1]())
    {
    }
    ~Filter() override = default;

    virtual double tick(double x);

    std::int32_t order = N;
    double dither = 1e-13;
    std::unique_ptr<float[]> feedback;     // N + 1 entries, -denominator
    std::unique_ptr<float[]> feedforward;  // N + 1 entries, numerator

private:
    // Only tick writes the ring, at every other cell; the delay line's own writers would
    // break that (the two-unit pass leaves out the taps that read the unwritten cells).
    using SmoothDelay<float>::store;
    using SmoothDelay<float>::tickRead;
};

template <int N>
inline double Filter<N>::tick(double x)
{
    assert(buffer);
    float* const buf = buffer.get();
    const float* const fbk = feedback.get();
    const float* const ffk = feedforward.get();
    const std::int32_t w = writeIndex;
    using Stages = usp::Os2DistortStages<float, double>;
    float fb = 0.0f;
    float ff = 0.0f;
    for (std::int32_t i = 1; i < N; ++i)
        Stages::filterTap(fb, ff, buf[(w - i) & mask], fbk[i], ffk[i]);
    float sf;
    const float y = Stages::filterClose(x, dither, fb, ff, ffk[0], sf);
    buf[w] = sf;
    dither = -dither;
    writeIndex = (w + 2) & mask;
    return y;
}
