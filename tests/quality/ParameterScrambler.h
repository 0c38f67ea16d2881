#pragma once
// Draws hostile parameter values for the long randomised renders: mostly values inside
// a parameter's range, often its exact ends and values just outside, and regularly the
// values no host should send (not-a-number, infinities, the largest and smallest floats,
// subnormals, integers beyond the int32 range).
#include <cstdint>
#include <random>

namespace tsv::test {

class ParameterScrambler {
public:
    explicit ParameterScrambler(std::uint32_t seed);

    // A value for a parameter whose range is [min, max].
    float draw(float min, float max);
    // A Step Time in seconds that makes the coefficient clock fire every few control
    // blocks at `rate`, now and then replaced by a hostile value.
    float draw_step_time(double rate);
    // A host tempo in beats per minute, mostly plausible, sometimes 0, negative,
    // infinite or not a number.
    double draw_tempo();
    // A song position in beats, sometimes negative, huge or not a number.
    double draw_beat();
    // One sample of a loud input signal in [-1, 1].
    float input_sample();
    // True with probability p.
    bool chance(double p);
    // Uniform integer in [0, n).
    std::uint32_t below(std::uint32_t n);

private:
    float hostile();

    std::mt19937 random;
};

}  // namespace tsv::test
