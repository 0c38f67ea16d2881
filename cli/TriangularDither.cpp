/*
 * Scales each sample to integer steps, adds noise, rounds, clips and shifts the result to the top
 * of 32 bits. state_ carries on between calls, so the output depends on the order of samples.
 */
#include "cli/TriangularDither.h"

#include <cmath>

namespace tsv::cli {

TriangularDither::TriangularDither(int bits)
    : scale_(std::ldexp(1.0, bits - 1)), shift_(std::int64_t{1} << (32 - bits)) {}

double TriangularDither::uniform() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) * (1.0 / 4294967296.0);
}

std::int32_t TriangularDither::quantize(float sample) {
    const double noise = uniform() - uniform();  // triangular in (-1, 1) steps
    if (std::isnan(sample)) return 0;
    const double scaled = std::floor(static_cast<double>(sample) * scale_ + noise + 0.5);
    // At 16 bits a sample of 1.0 scales to 32768, one past the largest value, and becomes 32767.
    if (scaled >= scale_) return static_cast<std::int32_t>(scale_ - 1.0);
    if (scaled < -scale_) return static_cast<std::int32_t>(-scale_);
    return static_cast<std::int32_t>(scaled);
}

void TriangularDither::convert(const float* in, std::int32_t* out, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) out[i] = static_cast<std::int32_t>(quantize(in[i]) * shift_);
}

}  // namespace tsv::cli
