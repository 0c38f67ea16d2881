#pragma once
// The dynamics unit's filter coefficients for a sample rate, chosen so that the unit's
// small-signal response in Hz is the one it has at 44100 Hz.
//
// The unit feeds its recursive filter two points per sample, the half-sample point and
// the sample two back, and keeps the filter's response to the second. With the filter's
// active taps at even distances, per call s = x - b1 s1 - b2 s2 and
// y = c0 (s + x) + c1 s1 + c2 s2, a biquad N(z) / D(z) over the calls with
// N = 2 c0 + (c0 b1 + c1) z^-1 + (c0 b2 + c2) z^-2 and D = 1 + b1 z^-1 + b2 z^-2. Split
// into its even and odd phases (N(z) D(-z) / (D(z) D(-z)), the denominator a
// polynomial in z^-2), the response from the unit's input to its output at the
// sample's z^-1 = Z is
//   H(Z) = (Z^2 E(Z) + O(Z) M(Z)) / (1 + (2 b2 - b1^2) Z + b2^2 Z^2),
// E and O the even and odd phases of N(z) D(-z) and M(Z) = (-1 + 9 Z + 9 Z^2 - Z^3) / 16
// the half-sample point. It is defined per sample: at 44100 Hz it rises 3.2 dB from
// 0 Hz to 8 kHz and falls 2.3 dB below 0 Hz's gain at 20 kHz; at 96 kHz the rise ends
// near 20 kHz and at 192 kHz it is 0.6 dB at 8 kHz. A feedback loop repeats it every
// pass, so the higher rates' echoes come out darker.
//
// At another rate the five coefficients are fitted, least squares, to the response at
// 44100 Hz at the same frequencies in Hz, from 0 Hz to 16 kHz (or 0.45 of the lower
// rate's sampling rate), while above that band up to the rate's Nyquist frequency the
// gain stays at or below the reference's (its gain at 22.05 kHz beyond its own band).
// First the magnitude alone, starting from the coefficients at 44100 Hz and following
// the rate there in small steps, so that the fit stays on the solution that grows out of
// them. Then the lag: in a loop the unit's path meets the cross feedback that bypasses
// it, and their sum depends on the unit's lag in seconds, which the same structure
// shortens by the rate's ratio. Above 44100 Hz a whole-sample input delay makes up the
// difference at 4 kHz (3 samples at 96 kHz, 8 at 192 kHz) and the fit goes on to the
// complex response (a radian of phase weighs as 0.87 dB). Below 44100 Hz the unit lags
// more than there and only the magnitude is fitted. At 44100 Hz the coefficients are
// the unit's own, no input delay, and no fit runs.
//
// Achieved up to 16 kHz: gain within 0.15 dB and lag within 6 microseconds at 48 kHz,
// 0.65 dB and 5 microseconds at 96 and 192 kHz; the unit's own coefficients miss by
// 0.8, 2.3 and 2.7 dB and by 6, 30 and 45 microseconds.

#include <complex>

namespace usp {

class Os2DistortRateFit {
public:
    // The values for Filter<5>'s taps 0, 2 and 4 (the odd taps read cells that are never
    // written and keep their coefficients).
    struct Coefficients {
        float feedback2 = 0.0f;
        float feedback4 = 0.0f;
        float feedforward0 = 0.0f;
        float feedforward2 = 0.0f;
        float feedforward4 = 0.0f;
        // Whole samples by which the unit's input is delayed (os2Distort::setInputDelay).
        int inputDelay = 0;
    };

    // The longest input delay the fit chooses (enough for 384 kHz).
    static constexpr int kMaxInputDelay = 32;

    // The unit's own coefficients (those of 44100 Hz).
    static Coefficients reference();

    // The coefficients at the given rate: the reference at 44100 Hz and for a rate that
    // is not a positive number; the fitted ones elsewhere. Does not allocate.
    static Coefficients at(double sample_rate);

    // The small-signal response at the rate's z^-1 = e^(-i w) for the given
    // coefficients (gain factor 1, Sat 0), the input delay included.
    static std::complex<double> response(const Coefficients& c, double w);
};

}  // namespace usp
