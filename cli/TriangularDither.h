#pragma once
// Float samples to 16- or 24-bit integers with triangular (TPDF) dither: before
// rounding, each sample gets the sum of two independent uniform noises of one step
// each, which decorrelates the rounding error from the signal. The noise comes from a
// fixed-seed generator, so a render gives the same file every time. Values beyond full
// scale are clipped; not-a-number becomes 0. The integers are left-justified in 32 bits,
// as libsndfile's int interface takes them.
#include <cstdint>

namespace tsv::cli {

class TriangularDither {
public:
    explicit TriangularDither(int bits);

    // count interleaved samples from in into out.
    void convert(const float* in, std::int32_t* out, std::int64_t count);
    // One sample as the integer of the target width (not left-justified).
    std::int32_t quantize(float sample);

private:
    // A uniform value in [0, 1) from a 32-bit xorshift generator.
    double uniform();

    double scale_;         // full scale: 2^(bits - 1)
    std::int64_t shift_;   // 2^(32 - bits)
    std::uint32_t state_ = 0x9E3779B9u;
};

}  // namespace tsv::cli
