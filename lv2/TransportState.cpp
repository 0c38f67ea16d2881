/*
 * Follows the host's transport between its position events. apply() takes over what an event
 * states and moves the position back to the block's first frame, advance() carries it on by the
 * frames rendered, and the readers scale the result by quarter_factor(). The position is kept in
 * the host's own beats, so a bar is beats_per_bar_ long in it.
 */
#include "lv2/TransportState.h"

#include <cmath>

#include <lv2/atom/util.h>

namespace tsv::lv2 {
namespace {

// Audio thread.
bool read_number(const LV2_Atom* atom, const Urids& u, double& out) {
    // A key missing from the event arrives here as null; the false answer makes apply() keep the
    // earlier value.
    if (!atom) return false;
    double v = 0.0;
    if (atom->type == u.atom_Float && atom->size >= sizeof(float))
        v = reinterpret_cast<const LV2_Atom_Float*>(atom)->body;
    else if (atom->type == u.atom_Double && atom->size >= sizeof(double))
        v = reinterpret_cast<const LV2_Atom_Double*>(atom)->body;
    else if (atom->type == u.atom_Int && atom->size >= sizeof(std::int32_t))
        v = reinterpret_cast<const LV2_Atom_Int*>(atom)->body;
    else if (atom->type == u.atom_Long && atom->size >= sizeof(std::int64_t))
        v = static_cast<double>(reinterpret_cast<const LV2_Atom_Long*>(atom)->body);
    else
        return false;
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace

// Audio thread.
void TransportState::apply(const LV2_Atom_Object* position, const Urids& u, std::uint32_t frame_offset) {
    const LV2_Atom* speed = nullptr;
    const LV2_Atom* bpm = nullptr;
    const LV2_Atom* bar = nullptr;
    const LV2_Atom* bar_beat = nullptr;
    const LV2_Atom* beat = nullptr;
    const LV2_Atom* beat_unit = nullptr;
    const LV2_Atom* beats_per_bar = nullptr;
    lv2_atom_object_get(position, u.time_speed, &speed, u.time_beatsPerMinute, &bpm, u.time_bar, &bar,
                        u.time_barBeat, &bar_beat, u.time_beat, &beat, u.time_beatUnit, &beat_unit,
                        u.time_beatsPerBar, &beats_per_bar, 0);
    double v = 0.0;
    if (read_number(speed, u, v)) speed_ = v;
    if (read_number(bpm, u, v) && v > 0.0) beats_per_minute_ = v;
    // The range is tested before the cast, which would be undefined for a number too large for an
    // int.
    if (read_number(beat_unit, u, v) && v >= 1.0 && v <= 256.0) beat_unit_ = static_cast<int>(v);
    if (read_number(beats_per_bar, u, v) && v > 0.0 && v <= 1024.0) beats_per_bar_ = v;

    // The bar length is updated above, because bars are turned into beats with it: bar 2, beat 1.5
    // at 4 beats a bar gives 9.5. A bar beat alone stays in the current bar, so 3 after 9.5 gives
    // 11.
    double bar_number = 0.0;
    double beat_in_bar = 0.0;
    double at = position_;
    if (read_number(bar, u, bar_number) && read_number(bar_beat, u, beat_in_bar))
        at = bar_number * beats_per_bar_ + beat_in_bar;
    else if (read_number(beat, u, v))
        at = v;
    else if (read_number(bar_beat, u, beat_in_bar))
        at = std::floor(position_ / beats_per_bar_) * beats_per_bar_ + beat_in_bar;
    // A position that overflows (bar 1e308) keeps the one before.
    if (std::isfinite(at)) position_ = at;
    // The position belongs to the event's frame; keep it for the block's first frame.
    const double back = position_ - frame_offset * speed_ * beats_per_minute_ / 60.0 / sample_rate_;
    // At 120 beats a minute and 48000 Hz, an event at frame 480 with position 9.5 is kept as 9.48.
    if (std::isfinite(back)) position_ = back;
    known_ = true;
}

// Audio thread.
void TransportState::advance(std::uint32_t frames) {
    // A speed times tempo that overflows leaves the position where it is.
    if (speed_ == 0.0) return;
    // A negative speed moves the position backwards.
    const double next = position_ + frames * speed_ * beats_per_minute_ / 60.0 / sample_rate_;
    if (std::isfinite(next)) position_ = next;
}

// Audio thread.
double TransportState::beat() const { return position_ * quarter_factor(); }

// Audio thread.
double TransportState::tempo() const { return beats_per_minute_ * quarter_factor(); }

// Audio thread.
double TransportState::downbeat() const {
    // Rounds down below zero too: position -1 at 4 beats a bar belongs to the bar starting at -4.
    return std::floor(position_ / beats_per_bar_) * beats_per_bar_ * quarter_factor();
}

}  // namespace tsv::lv2
