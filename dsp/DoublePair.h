#pragma once
// Two doubles, a left and a right channel's value, computed side by side, with the
// conversions to and from FloatPair. Every operation rounds each lane as the plain
// double operation (or float-double conversion) does, so that a pass over DoublePair
// gives exactly the results of the same pass run once per channel.

#include "dsp/FloatPair.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace usp {

class DoublePair {
public:
    explicit DoublePair(double v) : DoublePair(v, v) {}

#if defined(__SSE2__)
    DoublePair(double left, double right) : v_(_mm_set_pd(right, left)) {}
    double left() const { return _mm_cvtsd_f64(v_); }
    double right() const { return _mm_cvtsd_f64(_mm_unpackhi_pd(v_, v_)); }

    friend DoublePair operator+(DoublePair a, DoublePair b) { return DoublePair(_mm_add_pd(a.v_, b.v_)); }
    friend DoublePair operator*(DoublePair a, DoublePair b) { return DoublePair(_mm_mul_pd(a.v_, b.v_)); }
    friend DoublePair operator-(DoublePair a) { return DoublePair(_mm_xor_pd(a.v_, _mm_set1_pd(-0.0))); }

    explicit DoublePair(__m128d v) : v_(v) {}
    __m128d raw() const { return v_; }

private:
    __m128d v_;
#else
    DoublePair(double left, double right) : l_(left), r_(right) {}
    double left() const { return l_; }
    double right() const { return r_; }

    friend DoublePair operator+(DoublePair a, DoublePair b) { return DoublePair(a.l_ + b.l_, a.r_ + b.r_); }
    friend DoublePair operator*(DoublePair a, DoublePair b) { return DoublePair(a.l_ * b.l_, a.r_ * b.r_); }
    friend DoublePair operator-(DoublePair a) { return DoublePair(-a.l_, -a.r_); }

private:
    double l_;
    double r_;
#endif
};

#if defined(__SSE2__)
// Exact, as float-to-double conversion is.
inline DoublePair widen(FloatPair f) { return DoublePair(_mm_cvtps_pd(f.raw())); }
// Each lane rounded to float in the current rounding mode, as a double-to-float
// conversion does; the upper lanes of the result are 0.
inline FloatPair narrow(DoublePair d) { return FloatPair(_mm_cvtpd_ps(d.raw())); }
#else
inline DoublePair widen(FloatPair f) { return DoublePair(f.left(), f.right()); }
inline FloatPair narrow(DoublePair d) { return FloatPair(static_cast<float>(d.left()), static_cast<float>(d.right())); }
#endif

}  // namespace usp
