#pragma once
// The arithmetic shared by the image operations and the grey array.
#include <cmath>
#include <cstdint>
#include <limits>

#include <png++/rgb_pixel.hpp>

namespace vxfx::pixel_math {

// 1/255 as the float used in the grey value.
inline constexpr float inverse_255 = 0.003921569f;

// The square of one component as a fraction of full scale: c × (c × 1/255) × 1/255.
constexpr float component_square(float c) { return c * (c * inverse_255) * inverse_255; }

// component_square of every byte value, computed once.
struct ComponentSquares {
    float value[256];
    constexpr ComponentSquares() : value() {
        for (int c = 0; c < 256; ++c) value[c] = component_square(static_cast<float>(c));
    }
};
inline constexpr ComponentSquares component_squares{};

// Grey value of a pixel: the root mean square of its components as fractions of 255,
// in single precision. Black 0, white 1, a pure primary sqrt(1/3).
inline float grey_value(const png::rgb_pixel& p) {
    const float* sq = component_squares.value;
    const float sum = sq[p.red] + sq[p.green] + sq[p.blue];
    return std::sqrt(sum / 3.0f);
}

// Conversion to a 32-bit integer by truncation toward zero. A value that is not a
// number or lies outside the int32 range gives the "integer indefinite" value
// INT32_MIN, as the processor's own conversion does.
inline std::int32_t trunc_int32(double x) {
    if (x > -2147483649.0 && x < 2147483648.0) return static_cast<std::int32_t>(x);
    return std::numeric_limits<std::int32_t>::min();
}

// The low 8 bits of an integer (two's complement for negative values).
inline std::uint8_t low_byte(std::int32_t value) { return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xffu); }

inline png::rgb_pixel grey_pixel(std::uint8_t level) { return png::rgb_pixel(level, level, level); }

}  // namespace vxfx::pixel_math
