#pragma once
// The two dynamics units of a stereo loop, run over a run of samples in one pass with
// the left and right channel side by side (FloatPair and DoublePair lanes).
//
// Per channel the unit's recursions (envelope, gain and the filter's two states) are
// chains of dependent operations; the two channels' chains are independent. The pass
// keeps every running value in registers: the filter's states are still written to its
// buffer as Filter::tick does, but the next call takes them from the register instead of
// reading them back.
//
// The results, outputs and final states, are exactly those of left.Process and
// right.Process applied to each sample in turn (Os2DistortStages holds the arithmetic
// of both).

#include "dsp/DoublePair.h"
#include "dsp/FloatPair.h"
#include "dsp/os2Distort.h"

#include <cmath>

namespace usp {

class os2DistortPair {
public:
    // Two distinct units, owned by the caller; they must outlive the pair.
    os2DistortPair(os2Distort& left, os2Distort& right) : left_(left), right_(right) {}

    os2DistortPair(const os2DistortPair&) = delete;
    os2DistortPair& operator=(const os2DistortPair&) = delete;

    // outLeft[j] = left.Process(inLeft[j]) and outRight[j] = right.Process(inRight[j]) for
    // j = 0 ... n - 1. The outputs may be the inputs.
    void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, int n)
    {
        process(
            n, [&](int j) { return FloatPair::load(inLeft + j, inRight + j); },
            [&](int j, FloatPair y) { y.store(outLeft + j, outRight + j); });
    }

    // The same with the inputs from input(j), a FloatPair (called once per sample, in
    // order, before the sample's work), and the outputs handed to output(j, y). The
    // callers' work and the units' chains interleave sample by sample.
    template <typename Input, typename Output>
    void process(int n, Input&& input, Output&& output)
    {
        if (left_.inputDelay > 0 || right_.inputDelay > 0) {
            // Another rate than 44100 Hz: the inputs pass the units' delays first.
            process(
                n,
                [&](int j) {
                    const FloatPair x = input(j);
                    return FloatPair(left_.inputDelay > 0 ? left_.delayInput(x.left()) : x.left(),
                                     right_.inputDelay > 0 ? right_.delayInput(x.right()) : x.right());
                },
                output, false);
            return;
        }
        process(n, input, output, false);
    }

private:
    template <typename Input, typename Output>
    void process(int n, Input&& input, Output&& output, bool)
    {
        const bool compress = left_.threshold < 1.0f || right_.threshold < 1.0f;
        if (oddTapsReadZero(*left_.filter) && oddTapsReadZero(*right_.filter)) {
            if (compress)
                run<true, true>(n, input, output);
            else
                run<false, true>(n, input, output);
        } else {
            if (compress)
                run<true, false>(n, input, output);
            else
                run<false, false>(n, input, output);
        }
    }

    // Whether the filter's taps at odd distances (1 and 3) add nothing but the sign of
    // zero: they read cells that are never written (the write position is odd and
    // moves by two), which hold +0, and their coefficients are finite, so each of their
    // products is +0 or -0. In the sums 0 + p1 + s2 + p3 + s4 that leaves
    // (s2 + 0) + s4 with the same bits: 0 + (+-0) is +0, and adding +-0 to the nonzero
    // or +0 running sum changes nothing.
    static bool oddTapsReadZero(const Filter<5>& f)
    {
        return (f.writeIndex & 1) != 0 && f.mask % 2 == 1 && std::isfinite(f.feedback[1]) &&
               std::isfinite(f.feedback[3]) && std::isfinite(f.feedforward[1]) && std::isfinite(f.feedforward[3]);
    }

    template <bool Compress, bool ZeroOddTaps, typename Input, typename Output>
    void run(int n, Input& input, Output& output);

    os2Distort& left_;
    os2Distort& right_;
};

template <bool Compress, bool ZeroOddTaps, typename Input, typename Output>
inline void os2DistortPair::run(int n, Input& input, Output& output)
{
    using F = FloatPair;
    using D = DoublePair;
    using Stages = Os2DistortStages<F, D>;
    os2Distort& l = left_;
    os2Distort& r = right_;
    Filter<5>& fl = *l.filter;
    Filter<5>& fr = *r.filter;

    F h1 = F::load(&l.history[1], &r.history[1]);
    F h2 = F::load(&l.history[2], &r.history[2]);
    F h3 = F::load(&l.history[3], &r.history[3]);
    F envelope = F::load(&l.envelope, &r.envelope);
    F gain = F::load(&l.gain, &r.gain);
    F offset = F::load(&l.offset, &r.offset);
    const F amount = F::load(&l.amount, &r.amount);
    const F attack = F::load(&l.attack, &r.attack);
    const F glide = F::load(&l.gainGlide, &r.gainGlide);
    const F release = F::load(&l.release, &r.release);

    float* const bufL = fl.buffer.get();
    float* const bufR = fr.buffer.get();
    const std::int32_t maskL = fl.mask;
    const std::int32_t maskR = fr.mask;
    std::int32_t wL = fl.writeIndex;
    std::int32_t wR = fr.writeIndex;
    D dither(fl.dither, fr.dither);
    F fb[5] = {F(0.0f), F(0.0f), F(0.0f), F(0.0f), F(0.0f)};
    F ff[5] = {F(0.0f), F(0.0f), F(0.0f), F(0.0f), F(0.0f)};
    for (int i = 0; i < 5; ++i) {
        fb[i] = F::load(&fl.feedback[i], &fr.feedback[i]);
        ff[i] = F::load(&fl.feedforward[i], &fr.feedforward[i]);
    }
    // The states stored by the previous two calls, at distances 2 and 4.
    F s2 = F::load(bufL + ((wL - 2) & maskL), bufR + ((wR - 2) & maskR));
    F s4 = F::load(bufL + ((wL - 4) & maskL), bufR + ((wR - 4) & maskR));

    // One Filter::tick of each unit.
    const auto tick = [&](F x) __attribute__((always_inline)) {
        F sumFb(0.0f);
        F sumFf(0.0f);
        if constexpr (ZeroOddTaps) {
            Stages::filterTapsAfterZeros(sumFb, sumFf, s2, fb[2], ff[2]);
            Stages::filterTap(sumFb, sumFf, s4, fb[4], ff[4]);
        } else {
            Stages::filterTap(sumFb, sumFf, F::load(bufL + ((wL - 1) & maskL), bufR + ((wR - 1) & maskR)), fb[1],
                              ff[1]);
            Stages::filterTap(sumFb, sumFf, s2, fb[2], ff[2]);
            Stages::filterTap(sumFb, sumFf, F::load(bufL + ((wL - 3) & maskL), bufR + ((wR - 3) & maskR)), fb[3],
                              ff[3]);
            Stages::filterTap(sumFb, sumFf, s4, fb[4], ff[4]);
        }
        F state(0.0f);
        const F y = Stages::filterClose(widen(x), dither, sumFb, sumFf, ff[0], state);
        state.store(bufL + wL, bufR + wR);
        dither = -dither;
        wL = (wL + 2) & maskL;
        wR = (wR + 2) & maskR;
        s4 = s2;
        s2 = state;
        return y;
    };

    F h0(0.0f);
    for (int j = 0; j < n; ++j) {
        const F x = input(j);
        h0 = h1;
        h1 = h2;
        h2 = h3;
        h3 = x;
        const F mid = Stages::halfSamplePoint(h0, h1, h2, h3);
        envelope = Stages::envelope(envelope, x, offset, attack, release);
        F target(1.0f);
        if constexpr (Compress)
            target = F(compressorTarget(envelope.left(), l.threshold, l.thresholdLog, l.ratioFactor),
                       compressorTarget(envelope.right(), r.threshold, r.thresholdLog, r.ratioFactor));
        gain = Stages::gain(gain, target, glide);
        tick(Stages::saturate((mid + offset) * gain, amount));
        const F u2 = (h1 - offset) * gain;
        offset = -offset;
        const F y = tick(Stages::saturate(u2, amount));
        output(j, y);
    }

    if (n > 0) {
        h0.store(&l.history[0], &r.history[0]);
        h1.store(&l.history[1], &r.history[1]);
        h2.store(&l.history[2], &r.history[2]);
        h3.store(&l.history[3], &r.history[3]);
    }
    envelope.store(&l.envelope, &r.envelope);
    gain.store(&l.gain, &r.gain);
    offset.store(&l.offset, &r.offset);
    fl.writeIndex = wL;
    fr.writeIndex = wR;
    fl.dither = dither.left();
    fr.dither = dither.right();
}

}  // namespace usp
