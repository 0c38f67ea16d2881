#pragma once
// How much a signal gains once round the effect's feedback loops, for small signals
// (below the compressors' thresholds, where the saturators are at their steepest): the
// largest gain over frequency, in dB. At 0 dB or more the loop rings by itself: what
// enters grows until the compressors, the saturators or the output clip hold it.
//
// Once round, per channel c: the main delay, the lattice (1 / A(D(z)), as the plug-in
// sends it in tsv:filterState), one sample, the dynamics unit (its fixed lowpass times
// 1 + Sat, the saturator's slope at 0; the compressor at unity gain), the tone filter
// (a high-pass at the pole 1 - 0.02 Cutoff, then the one-pole low-pass with Cutoff, both
// mapped to the rate as the engine maps them, engine/RateMapping.h) and
// the matrix: the left delay takes Feedback LL of the left tone filter's output and
// Feedback RL of the right one's, the right delay Feedback RR of the right tone
// filter's output and Feedback LR of the left lattice's output as it is. The delays
// only turn the phase; between the two channels the relative phase sweeps round the
// circle so fast over frequency that the gain counted is the largest over every
// relative phase: the largest eigenvalue of the 2 x 2 loop matrix at that phase.
//
// Runs in the editor, from what it already has; nothing here touches the plug-in.
#include <complex>

namespace tsv::editor {

class LoopGain {
public:
    struct Channel {
        const float* coefficients = nullptr;   // the lattice's, as tsv:filterState sends them
        int order = 0;
        double warp = 0.0;
        float cutoff = 1.0f;       // Cutoff L/R
        float saturation = 0.0f;   // Sat L/R
    };
    struct Loop {
        double sample_rate = 48000.0;
        Channel left, right;
        float feedback_ll = 0.0f, feedback_lr = 0.0f, feedback_rl = 0.0f, feedback_rr = 0.0f;
    };
    struct Peak {
        double db = -400.0;        // -400 when the loop passes nothing
        double frequency = 0.0;    // Hz
    };

    // At or above this the loop rings.
    static constexpr double kRingsDb = 0.0;

    // The largest gain once round over frequency (5 Hz to just below half the rate).
    static Peak peak(const Loop& loop);
    // The gain once round at one frequency, as a factor (largest over the relative
    // phase of the two delays).
    static double gainAt(const Loop& loop, double frequency);

    // The stages' small-signal responses at a frequency (Hz) and rate.
    static std::complex<double> dynamicsAt(double frequency, double sample_rate);
    static std::complex<double> toneAt(double frequency, double sample_rate, float cutoff);

private:
    // With `phases` relative phases of the delays tried round the circle.
    static double gainAt(const Loop& loop, double frequency, int phases);
};

}  // namespace tsv::editor
