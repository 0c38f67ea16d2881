#include "dsp/os2Distort.h"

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
