#pragma once
// The host's transport as time:Position objects describe it, kept running between
// the host's updates, and answered in the form of the component's host callbacks
// (beat and tempo, musical time location). Used only on the audio thread.
#include <cstdint>

#include <lv2/atom/atom.h>

#include "lv2/Urids.h"

namespace tsv::lv2 {

class TransportState {
public:
    // Audio thread: takes the fields a time:Position object carries; `frame_offset` is the event's
    // frame within the current block (the position refers to that frame).
    void apply(const LV2_Atom_Object* position, const Urids& urids, std::uint32_t frame_offset);

    // Audio thread: moves the position on by `frames` at the current speed and tempo.
    void advance(std::uint32_t frames);

    // Instantiation, then the audio thread reads it.
    void set_sample_rate(double rate) { sample_rate_ = rate; }
    double sample_rate() const { return sample_rate_; }

    // Audio thread: false until the host has sent a time:Position.
    bool known() const { return known_; }
    bool rolling() const { return speed_ != 0.0; }

    // Audio thread: in quarter notes, as the component's beat-and-tempo callback reports them.
    double beat() const;
    double tempo() const;
    // Audio thread: musical time location: numerator, denominator and the downbeat of the
    // current bar (in quarter notes).
    float time_sig_numerator() const { return static_cast<float>(beats_per_bar_); }
    std::uint32_t time_sig_denominator() const { return static_cast<std::uint32_t>(beat_unit_); }
    double downbeat() const;

private:
    double quarter_factor() const { return 4.0 / beat_unit_; }

    bool known_ = false;
    double sample_rate_ = 44100.0;
    double speed_ = 0.0;
    double beats_per_minute_ = 120.0;   // in beat units
    double beats_per_bar_ = 4.0;
    int beat_unit_ = 4;
    double position_ = 0.0;             // beats (beat units) since the start of bar 0
};

}  // namespace tsv::lv2
