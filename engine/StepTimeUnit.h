#pragma once
// Units in which the effect can express a step time.

namespace vx {

enum class StepTimeUnit : int {
    samples = 0,
};

}  // namespace vx
