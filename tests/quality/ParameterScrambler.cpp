/*
 * Turns one seeded random generator into parameter values, transport values and input samples.
 * Every draw advances that generator, so a seed repeats a run only while the calls keep their
 * order and number; adding one draw changes everything after it.
 */
#include "tests/quality/ParameterScrambler.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace tsv::test {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// Includes 2 to the power 32 and the first float below the int32 range, for code that converts to
// integers. Values such as 1e-39 are subnormal.
constexpr float kHostile[] = {
    std::numeric_limits<float>::quiet_NaN(),
    -std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::signaling_NaN(),
    kInf,
    -kInf,
    FLT_MAX,
    -FLT_MAX,
    1e30f,
    -1e30f,
    4294967296.0f,
    -2147483904.0f,
    1e10f,
    FLT_MIN,
    -FLT_MIN,
    std::numeric_limits<float>::denorm_min(),
    -std::numeric_limits<float>::denorm_min(),
    1e-39f,
    -1e-39f,
    1e-30f,
    0.0f,
    -0.0f,
};

}  // namespace

ParameterScrambler::ParameterScrambler(std::uint32_t seed) : random(seed) {}

bool ParameterScrambler::chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(random) < p; }

// n must be at least 1: for 0, n - 1 wraps round and the result can be any 32-bit value.
std::uint32_t ParameterScrambler::below(std::uint32_t n) {
    return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(random);
}

float ParameterScrambler::hostile() { return kHostile[below(sizeof kHostile / sizeof kHostile[0])]; }

// Of 100 draws about 55 fall inside the range, 10 on an end, 10 outside, 5 one float away from an
// end and 20 are hostile. min must not exceed max.
float ParameterScrambler::draw(float min, float max) {
    const std::uint32_t kind = below(100);
    if (kind < 55) return std::uniform_real_distribution<float>(min, max)(random);
    if (kind < 65) return chance(0.5) ? min : max;
    if (kind < 75) {
        // Just outside the range, by a little or by a lot.
        const float span = max - min;
        // The exponent is uniform, so small and large excesses are equally likely: for a range of
        // 0 to 1 they run from 0.000001 to 1000.
        const float excess = span * std::pow(10.0f, std::uniform_real_distribution<float>(-6.0f, 3.0f)(random));
        return chance(0.5) ? min - excess : max + excess;
    }
    // End and direction are drawn separately, so the value may lie just inside the range as well.
    if (kind < 80) return std::nextafter(chance(0.5) ? min : max, chance(0.5) ? kInf : -kInf);
    return hostile();
}

float ParameterScrambler::draw_step_time(double rate) {
    if (chance(0.1)) return hostile();
    // The clock advances 64 / (S - 1) per control block for a step of S samples: up
    // to 640 samples means at least one step every ten control blocks.
    const double samples = std::uniform_real_distribution<double>(2.0, 640.0)(random);
    // For example, 441 samples at 44100 Hz give 0.01 seconds.
    return static_cast<float>(samples / rate);
}

double ParameterScrambler::draw_tempo() {
    // Six of the twelve cases are special, so half of the tempos are ordinary.
    switch (below(12)) {
        case 0: return 0.0;
        case 1: return -120.0;
        case 2: return std::numeric_limits<double>::infinity();
        case 3: return std::numeric_limits<double>::quiet_NaN();
        case 4: return 1e-300;
        case 5: return 1e300;
        default: return std::uniform_real_distribution<double>(20.0, 300.0)(random);
    }
}

double ParameterScrambler::draw_beat() {
    switch (below(10)) {
        case 0: return -4.0;
        case 1: return 1e18;
        case 2: return std::numeric_limits<double>::quiet_NaN();
        default: return std::uniform_real_distribution<double>(0.0, 1000.0)(random);
    }
}

float ParameterScrambler::input_sample() { return std::uniform_real_distribution<float>(-1.0f, 1.0f)(random); }

}  // namespace tsv::test
