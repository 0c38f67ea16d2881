/*
 * Copies the unit's coefficient tables into its recursive filter and manages the filter's taps and
 * the input delay line that Process runs on.
 */
#include "dsp/os2Distort.h"

#include <algorithm>
#include <iterator>

os2Distort::os2Distort()
    : filter(std::make_unique<Filter<5>>())
{
    for (int i = 0; i <= 5; ++i) {
        filter->feedback[i] = -static_cast<float>(denominator[i]);
        filter->feedforward[i] = static_cast<float>(numerator[i]);
    }
}

os2Distort::~os2Distort() = default;

void os2Distort::ClearTaps()
{
    filter->clear();
}

void os2Distort::setFilterCoefficients(const usp::Os2DistortRateFit::Coefficients& c)
{
    filter->feedback[2] = c.feedback2;
    filter->feedback[4] = c.feedback4;
    filter->feedforward[0] = c.feedforward0;
    filter->feedforward[2] = c.feedforward2;
    filter->feedforward[4] = c.feedforward4;
    setInputDelay(c.inputDelay);
}

void os2Distort::setInputDelay(int samples)
{
    inputDelay = samples < 0 ? 0 : samples > kMaxInputDelay ? kMaxInputDelay : samples;
    // Besides dropping old samples, this returns the index to 0: delayInput wraps only when index
    // + 1 equals inputDelay, so an index of 5 kept under a new delay of 3 would run past the wrap.
    clearInputDelay();
}

void os2Distort::clearInputDelay()
{
    std::fill(std::begin(inputDelayLine), std::end(inputDelayLine), 0.0f);
    inputDelayIndex = 0;
}
