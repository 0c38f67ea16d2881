#pragma once
// Two floats, a left and a right channel's value, computed side by side. Every
// operation acts on each of the two as the plain float operation does, with the same
// rounding, so a loop over FloatPair gives exactly the results of the same loop run
// once per channel over float. With SSE2 the two values share one register and each
// operation is one instruction for both.

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace usp {

class FloatPair {
public:
    // Both values v.
    explicit FloatPair(float v) : FloatPair(v, v) {}

#if defined(__SSE2__)
    FloatPair(float left, float right) : v_(_mm_unpacklo_ps(_mm_set_ss(left), _mm_set_ss(right))) {}

    static FloatPair load(const float* left, const float* right)
    {
        return FloatPair(_mm_unpacklo_ps(_mm_load_ss(left), _mm_load_ss(right)));
    }
    void store(float* left, float* right) const
    {
        _mm_store_ss(left, v_);
        _mm_store_ss(right, _mm_shuffle_ps(v_, v_, _MM_SHUFFLE(1, 1, 1, 1)));
    }
    float left() const { return _mm_cvtss_f32(v_); }
    float right() const { return _mm_cvtss_f32(_mm_shuffle_ps(v_, v_, _MM_SHUFFLE(1, 1, 1, 1))); }

    // The two upper lanes stay 0 through every operation.
    friend FloatPair operator+(FloatPair a, FloatPair b) { return FloatPair(_mm_add_ps(a.v_, b.v_)); }
    friend FloatPair operator-(FloatPair a, FloatPair b) { return FloatPair(_mm_sub_ps(a.v_, b.v_)); }
    friend FloatPair operator*(FloatPair a, FloatPair b) { return FloatPair(_mm_mul_ps(a.v_, b.v_)); }
    // The upper lanes divide 0 by 1, so that they stay 0.
    friend FloatPair operator/(FloatPair a, FloatPair b)
    {
        return FloatPair(_mm_div_ps(a.v_, _mm_movelh_ps(b.v_, _mm_set1_ps(1.0f))));
    }
    // Flips the sign bits, as float negation does.
    friend FloatPair operator-(FloatPair a) { return FloatPair(_mm_xor_ps(a.v_, _mm_set1_ps(-0.0f))); }

    // Per lane a > b, as a mask for select (every bit set where true).
    friend FloatPair greater(FloatPair a, FloatPair b) { return FloatPair(_mm_cmpgt_ps(a.v_, b.v_)); }
    friend FloatPair less(FloatPair a, FloatPair b) { return FloatPair(_mm_cmplt_ps(a.v_, b.v_)); }
    // Per lane: the lane of a where mask is set, else that of b; no branch.
    friend FloatPair select(FloatPair mask, FloatPair a, FloatPair b)
    {
        return FloatPair(_mm_or_ps(_mm_and_ps(mask.v_, a.v_), _mm_andnot_ps(mask.v_, b.v_)));
    }

    explicit FloatPair(__m128 v) : v_(v) {}
    __m128 raw() const { return v_; }

private:
    __m128 v_;
#else
    FloatPair(float left, float right) : l_(left), r_(right) {}

    static FloatPair load(const float* left, const float* right) { return FloatPair(*left, *right); }
    void store(float* left, float* right) const
    {
        *left = l_;
        *right = r_;
    }
    float left() const { return l_; }
    float right() const { return r_; }

    friend FloatPair operator+(FloatPair a, FloatPair b) { return FloatPair(a.l_ + b.l_, a.r_ + b.r_); }
    friend FloatPair operator-(FloatPair a, FloatPair b) { return FloatPair(a.l_ - b.l_, a.r_ - b.r_); }
    friend FloatPair operator*(FloatPair a, FloatPair b) { return FloatPair(a.l_ * b.l_, a.r_ * b.r_); }
    friend FloatPair operator/(FloatPair a, FloatPair b) { return FloatPair(a.l_ / b.l_, a.r_ / b.r_); }
    friend FloatPair operator-(FloatPair a) { return FloatPair(-a.l_, -a.r_); }

    // Without SSE2 a mask holds 1 or 0 per lane.
    friend FloatPair greater(FloatPair a, FloatPair b) { return FloatPair(a.l_ > b.l_ ? 1.0f : 0.0f, a.r_ > b.r_ ? 1.0f : 0.0f); }
    friend FloatPair less(FloatPair a, FloatPair b) { return FloatPair(a.l_ < b.l_ ? 1.0f : 0.0f, a.r_ < b.r_ ? 1.0f : 0.0f); }
    friend FloatPair select(FloatPair mask, FloatPair a, FloatPair b)
    {
        return FloatPair(mask.l_ != 0.0f ? a.l_ : b.l_, mask.r_ != 0.0f ? a.r_ : b.r_);
    }

private:
    float l_;
    float r_;
#endif
};

}  // namespace usp
