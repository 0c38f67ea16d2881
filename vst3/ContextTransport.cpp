#include "vst3/ContextTransport.h"

#include <algorithm>
#include <cmath>

namespace tsv::vst3 {

using Steinberg::Vst::ProcessContext;

au::ComponentHost::Transport ContextTransport::at(const ProcessContext* context, double sample_rate,
                                                  std::int32_t offset) {
    au::ComponentHost::Transport t;
    if (!context || !(context->state & ProcessContext::kTempoValid) || !(context->tempo > 0.0) ||
        !std::isfinite(context->tempo))
        return t;
    t.tempo = context->tempo;
    const bool playing = (context->state & ProcessContext::kPlaying) != 0;
    double beat = (context->state & ProcessContext::kProjectTimeMusicValid) ? context->projectTimeMusic : 0.0;
    if (!std::isfinite(beat)) beat = 0.0;
    // A tempo times offset that overflows (1e308 BPM) keeps the context's beat.
    if (playing && offset > 0 && std::isfinite(beat + offset * t.tempo / 60.0 / sample_rate))
        beat += offset * t.tempo / 60.0 / sample_rate;
    t.beat = beat;
    if (context->state & ProcessContext::kTimeSigValid && context->timeSigNumerator > 0 &&
        context->timeSigDenominator > 0) {
        t.timeSigNumerator = static_cast<float>(context->timeSigNumerator);
        t.timeSigDenominator = static_cast<std::uint32_t>(context->timeSigDenominator);
    }
    const double bar_length = t.timeSigNumerator * 4.0 / t.timeSigDenominator;
    if (context->state & ProcessContext::kBarPositionValid && std::isfinite(context->barPositionMusic)) {
        // The bar that started at barPositionMusic, or a later one the piece has reached.
        const double bars = std::floor((beat - context->barPositionMusic) / bar_length);
        t.currentMeasureDownBeat = context->barPositionMusic + std::max(bars, 0.0) * bar_length;
    } else {
        t.currentMeasureDownBeat = std::floor(beat / bar_length) * bar_length;
    }
    if (!std::isfinite(t.currentMeasureDownBeat)) t.currentMeasureDownBeat = beat;
    const double samples_per_beat = sample_rate * 60.0 / t.tempo;
    const double to_next = (std::ceil(t.beat) - t.beat) * samples_per_beat;
    // A tempo near 0 (1e-305 BPM) makes this infinite or not a number: such a value is
    // never converted.
    t.deltaSampleOffsetToNextBeat =
        std::isfinite(to_next) ? static_cast<std::uint32_t>(std::clamp(to_next, 0.0, 4294967295.0)) : 0u;
    return t;
}

}  // namespace tsv::vst3
