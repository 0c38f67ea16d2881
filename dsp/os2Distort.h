#pragma once
// Compressor driven by the mean square of its input, followed by a cubic soft
// saturator evaluated at two points per sample (the interpolated half-sample
// point and a delayed sample), both fed through a fixed recursive lowpass.
// The output lags the input by two samples.
//
// Only the two-point path exists: `oversample` is kept for the controls the
// engine writes, and the unit always runs oversampled.

#include "dsp/FastLog10.h"
#include "dsp/Filter.h"

#include <cmath>
#include <memory>

class os2Distort final {
public:
    os2Distort();
    virtual ~os2Distort();

    os2Distort(const os2Distort&) = delete;
    os2Distort& operator=(const os2Distort&) = delete;

    // Clears the filter's stored states.
    virtual void ClearTaps();

    // One input sample through compressor, saturator and filter.
    float Process(float x);

    // Saturation curve with the current amount, clipped to [-1, 1].
    float saturate(float u) const
    {
        if (u > 1.0f)
            return 1.0f;
        if (u < -1.0f)
            return -1.0f;
        return u + ((1.0f - u * u) * u) * amount;
    }

    static constexpr int kCoefficientCount = 11;

    float amount = 0.0f;
    float threshold = 1.0f;
    float attack = 0.0f;
    float release = 0.0f;
    float ratioFactor = 0.0f;
    float thresholdLog = 0.0f;
    float thresholdDb = 500.0f;
    float gain = 1.0f;
    float offset = 1e-10f;
    bool oversample = true;
    float envelope = 0.0f;
    float history[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    double numerator[kCoefficientCount] = {
        0.11492346322469, 0.45969385289874, 0.68954077934812, 0.45969385289874, 0.11492346322469, 0.0,
    };
    double denominator[kCoefficientCount] = {
        1.0, 0.18370887947459, 0.65875675400081, -0.05048033194436, 0.05740547636112, 0.0,
    };
    std::unique_ptr<Filter<5>> filter;
};

inline float os2Distort::Process(float x)
{
    history[0] = history[1];
    history[1] = history[2];
    history[2] = history[3];
    history[3] = x;
    const float h0 = history[0];
    const float h1 = history[1];
    const float h2 = history[2];
    const float h3 = history[3];

    // Four-point cubic at the half-sample point between h1 and h2.
    const float a = (h2 - h0) * 0.5f;
    const float b = h1 - h2;
    const float c = (h3 - h1) * 0.5f;
    const float w = a + b;
    const float v = (b + w) + c;
    const float mid = ((((v * 0.5f - (w + v)) * 0.5f) + a) * 0.5f) + h1;

    const float s = x * x + offset;
    const float k = s > envelope ? attack : release;
    envelope = ((envelope - s) * k + s) + 1e-10f;

    float target = 1.0f;
    if (threshold < 1.0f) {
        const float level = fastLog10(envelope) * 0.5f;
        if (level > thresholdLog)
            target = std::exp(-(level - thresholdLog) * ratioFactor * 2.3025851f);
    }
    gain = (gain - target) * 0.95f + target;

    const float u1 = (mid + offset) * gain;
    filter->tick(saturate(u1));
    const float u2 = (h1 - offset) * gain;
    offset = -offset;
    return static_cast<float>(filter->tick(saturate(u2)));
}
