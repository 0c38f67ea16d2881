#pragma once
// How long the effect goes on sounding after its input stops, from its parameters: the
// longest path through a pre-delay and a delay, repeated until the feedback has brought
// the echoes 100 dB down. The feedback matrix's row sums bound the loop's gain; a loop
// whose bound reaches 1 may ring for ever (the infinite tail).
#include <cstdint>

#include "vst3/Ids.h"

namespace tsv::vst3 {

class TailLength {
public:
    static constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;  // kInfiniteTail
    // The longest finite tail reported (60 s at the rate): anything longer is infinite.
    static constexpr double kLongestSeconds = 60.0;

    static std::uint32_t samples(const float (&values)[kParameterCount], double sample_rate);
};

}  // namespace tsv::vst3
