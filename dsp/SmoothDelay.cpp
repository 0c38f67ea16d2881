#include "dsp/SmoothDelay.h"

// The effect uses the delay line on float samples only.
template class SmoothDelay<float>;
