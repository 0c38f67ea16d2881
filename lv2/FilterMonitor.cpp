#include "lv2/FilterMonitor.h"

#include <algorithm>
#include <cmath>

#include "engine/EffectTessivar.h"
#include "parameters/NoteValues.h"

namespace tsv::lv2 {

namespace {

// Audio thread.
float peak_of(const float* samples, std::uint32_t frames, float peak) {
    if (!samples) return peak;
    for (std::uint32_t i = 0; i < frames; ++i) peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

}  // namespace

// Instantiation.
FilterMonitor::FilterMonitor(double sample_rate)
    : sample_rate_(sample_rate), period_(std::max<std::uint64_t>(1, static_cast<std::uint64_t>(sample_rate / kRateHz))) {}

// Audio thread.
void FilterMonitor::subscribe(bool on) {
    lease_ = on ? static_cast<std::uint64_t>(sample_rate_ * kLeaseSeconds) : 0;
    if (!on) {
        since_ = 0;
        due_ = false;
    }
}

// Audio thread.
void FilterMonitor::measure_input(const float* left, const float* right, std::uint32_t frames) {
    if (!listening()) return;
    in_peak_[0] = peak_of(left, frames, in_peak_[0]);
    in_peak_[1] = peak_of(right, frames, in_peak_[1]);
}

// Audio thread.
void FilterMonitor::measure_output(const float* left, const float* right, std::uint32_t frames) {
    if (!listening()) return;
    out_peak_[0] = peak_of(left, frames, out_peak_[0]);
    out_peak_[1] = peak_of(right, frames, out_peak_[1]);
}

// Audio thread.
bool FilterMonitor::advance(std::uint32_t frames) {
    if (!listening()) return false;
    lease_ = lease_ > frames ? lease_ - frames : 0;
    since_ += frames;
    if (since_ >= period_) {
        due_ = true;
        // Small blocks keep the average at the rate; a block longer than a period
        // gives one message, not a burst.
        since_ -= period_;
        if (since_ >= period_) since_ = 0;
    }
    return due_;
}

// Audio thread.
std::size_t FilterMonitor::fill_state(const vx::EffectTessivar& engine) {
    std::size_t n = 0;
    state_[n++] = static_cast<float>(sample_rate_);
    for (int channel = 0; channel < 2; ++channel) {
        const vx::EffectTessivar::Lattice& lattice = engine.lattice(channel);
        const int order = std::clamp<int>(lattice.order, 0, kMaxOrder);
        state_[n++] = static_cast<float>(order);
        state_[n++] = lattice.warp;
        state_[n++] = lattice.resonance;
        std::copy_n(lattice.coefficients, order, state_ + n);
        n += static_cast<std::size_t>(order);
    }
    // The editor writes synced delays as notes at this tempo; a tempo of no use (and
    // so one too large for a float) is sent as 0.
    const double tempo = engine.get_time_info().tempo;
    state_[n++] = vx::NoteValues::usable_tempo(tempo) ? static_cast<float>(tempo) : 0.0f;
    return n;
}

// Audio thread.
std::size_t FilterMonitor::fill_meters(const float (&wet)[2]) {
    for (int channel = 0; channel < 2; ++channel) {
        meters_[3 * channel] = in_peak_[channel];
        meters_[3 * channel + 1] = wet[channel];
        meters_[3 * channel + 2] = out_peak_[channel];
    }
    return kMeterCount;
}

// Audio thread.
void FilterMonitor::sent() {
    due_ = false;
    in_peak_[0] = in_peak_[1] = 0.0f;
    out_peak_[0] = out_peak_[1] = 0.0f;
}

}  // namespace tsv::lv2
