#pragma once
// Compressor driven by the mean square of its input, followed by a cubic soft
// saturator evaluated at two points per sample (the interpolated half-sample
// point and a delayed sample), both fed through a fixed recursive lowpass.
// The output lags the input by two samples.
//
// Only the two-point path exists: `oversample` is kept for the controls the
// engine writes, and the unit always runs oversampled.

#include "dsp/FastLog10.h"
#include "dsp/Os2DistortCoefficients.h"
#include "dsp/Filter.h"
#include "dsp/Os2DistortRateFit.h"
#include "dsp/Os2DistortStages.h"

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

    // Puts the filter's active taps (0, 2 and 4) and the input delay at the given values:
    // the unit's own (Os2DistortRateFit::reference) or those that keep its response at
    // another rate.
    void setFilterCoefficients(const usp::Os2DistortRateFit::Coefficients& c);

    // The input's delay before the unit, in samples (0 to kMaxInputDelay): 0 at
    // 44100 Hz; at higher rates it keeps the unit's lag in seconds (Os2DistortRateFit).
    // Setting it empties the delay.
    void setInputDelay(int samples);
    // Empties the input's delay.
    void clearInputDelay();

    // Saturation curve with the current amount, clipped to [-1, 1].
    float saturate(float u) const { return usp::Os2DistortStages<float, double>::saturate(u, amount); }

    static constexpr int kCoefficientCount = 11;

    float amount = 0.0f;
    float threshold = 1.0f;
    float attack = 0.0f;
    float release = 0.0f;
    float ratioFactor = 0.0f;
    float thresholdLog = 0.0f;
    float thresholdDb = 500.0f;
    float gain = 1.0f;
    // The part of the distance to its target the compressor gain keeps per sample.
    float gainGlide = 0.95f;
    float offset = 1e-10f;
    bool oversample = true;
    float envelope = 0.0f;
    float history[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    double numerator[kCoefficientCount] = {
        usp::kOs2DistortNumerator[0], usp::kOs2DistortNumerator[1], usp::kOs2DistortNumerator[2],
        usp::kOs2DistortNumerator[3], usp::kOs2DistortNumerator[4], 0.0,
    };
    double denominator[kCoefficientCount] = {
        usp::kOs2DistortDenominator[0], usp::kOs2DistortDenominator[1], usp::kOs2DistortDenominator[2],
        usp::kOs2DistortDenominator[3], usp::kOs2DistortDenominator[4], 0.0,
    };
    std::unique_ptr<Filter<5>> filter;

    static constexpr int kMaxInputDelay = usp::Os2DistortRateFit::kMaxInputDelay;
    int inputDelay = 0;
    int inputDelayIndex = 0;
    float inputDelayLine[kMaxInputDelay] = {};

    // x into the input's delay; returns the sample that leaves it.
    float delayInput(float x)
    {
        const float out = inputDelayLine[inputDelayIndex];
        inputDelayLine[inputDelayIndex] = x;
        inputDelayIndex = inputDelayIndex + 1 == inputDelay ? 0 : inputDelayIndex + 1;
        return out;
    }
};

// The arithmetic is in Os2DistortStages, shared with os2DistortPair.
inline float os2Distort::Process(float x)
{
    using Stages = usp::Os2DistortStages<float, double>;
    if (inputDelay > 0)
        x = delayInput(x);
    history[0] = history[1];
    history[1] = history[2];
    history[2] = history[3];
    history[3] = x;
    const float mid = Stages::halfSamplePoint(history[0], history[1], history[2], history[3]);
    envelope = Stages::envelope(envelope, x, offset, attack, release);
    gain = Stages::gain(gain, usp::compressorTarget(envelope, threshold, thresholdLog, ratioFactor), gainGlide);

    const float u1 = (mid + offset) * gain;
    filter->tick(Stages::saturate(u1, amount));
    const float u2 = (history[1] - offset) * gain;
    offset = -offset;
    return static_cast<float>(filter->tick(Stages::saturate(u2, amount)));
}
