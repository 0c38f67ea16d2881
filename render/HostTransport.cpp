/*
 * Derives the musical position from the sample position alone, through a fixed number of samples
 * per beat, so calls keep no state and may come in any order.
 */
#include "render/HostTransport.h"

#include <cmath>

namespace tsv::render {

HostTransport::HostTransport(double sample_rate, double tempo)
    : tempo_(tempo), samples_per_beat_(sample_rate * 60.0 / tempo) {}

HostTransport::Position HostTransport::at(double sample_time) const {
    Position p;
    p.tempo = tempo_;
    p.beat = sample_time / samples_per_beat_;
    const double beats_per_bar = 4.0;
    p.measure_down_beat = std::floor(p.beat / beats_per_bar) * beats_per_bar;
    // Exactly on a beat this is 0, not a whole beat. With 22050 samples per beat, beat 5.5 gives
    // 11025.
    const double to_next_beat = (std::ceil(p.beat) - p.beat) * samples_per_beat_;
    p.samples_to_next_beat = static_cast<std::uint32_t>(std::lround(to_next_beat));
    return p;
}

}  // namespace tsv::render
