#pragma once
// Base-10 logarithm of a positive float from its bit pattern: the exponent
// gives the integer part, a quadratic in the mantissa the fraction. Within
// about 0.003 of log10.

#include <bit>
#include <cstdint>

inline float fastLog10(float v)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(v);
    const float m = std::bit_cast<float>((bits & 0x807fffffu) + 0x3f800000u);
    const int e = static_cast<int>((bits >> 23) & 0xffu) - 128;
    const float p = (m * -0.33333334f + 2.0f) * m - 0.6666667f;
    return (static_cast<float>(e) + p) * 0.30103f;
}
