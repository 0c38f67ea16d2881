#pragma once
// The effect's own reproducible pseudo-random source for coefficient noise. It has the
// contract of the C library's srand/rand pair (seed, then draw non-negative integers)
// without their process-wide state, so it is safe on the audio thread and independent
// of whatever else in the process draws numbers.
#include <cstdint>

namespace vx {

class StepRandom {
public:
    static constexpr std::int32_t max_value = 0x7fffffff;

    // Restarts the sequence; the same seed always gives the same sequence.
    void seed(long value) { state_ = static_cast<std::uint64_t>(static_cast<std::int64_t>(value)); }

    // The next value in [0, max_value].
    std::int32_t next() {
        // SplitMix64: a Weyl sequence through a 64-bit finaliser.
        state_ += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<std::int32_t>(z >> 33);
    }

private:
    std::uint64_t state_ = 1;
};

}  // namespace vx
