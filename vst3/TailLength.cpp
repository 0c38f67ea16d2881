/*
 * Turns the delay and feedback values, each clamped to its range, into a tail in samples, or
 * kInfinite when the echoes may not die away in time.
 */
#include "vst3/TailLength.h"

#include <algorithm>
#include <cmath>

namespace tsv::vst3 {

std::uint32_t TailLength::samples(const float (&v)[kParameterCount], double sample_rate) {
    auto value = [&](int index) {
        const vx::ParameterEntry& e = vx::kParameterEntries[index];
        return double(e.clamp(v[index]));
    };
    const double path = std::max(value(vx::kPreDelayL) + value(vx::kDelayL), value(vx::kPreDelayR) + value(vx::kDelayR));
    const double gain = std::max(std::abs(value(vx::kFeedbackLL)) + std::abs(value(vx::kFeedbackLR)),
                                 std::abs(value(vx::kFeedbackRL)) + std::abs(value(vx::kFeedbackRR)));
    if (gain >= 1.0) return kInfinite;
    // Passes until gain^passes is 100 dB down; one pass without feedback.
    const double passes = gain > 0.0 ? std::ceil(std::log(1e-5) / std::log(gain)) : 1.0;
    // With a path of 0.5 s and a gain of 0.5 the logarithms give 16.6, so 17 passes and 8.5 s.
    const double seconds = path * passes;
    if (seconds > kLongestSeconds) return kInfinite;
    return static_cast<std::uint32_t>(std::ceil(seconds * sample_rate));
}

}  // namespace tsv::vst3
