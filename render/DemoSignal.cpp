#include "render/DemoSignal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tsv::render {

namespace {

constexpr double kSeconds = 4.0;
constexpr double kNoteLength = 0.9;  // seconds each pluck sounds
constexpr double kPeak = 0.5;

struct Note {
    double beat;      // start, in eighth notes at 120 beats per minute
    double midi;
    double pan;       // 0 left .. 1 right
    double velocity;
};

// Two phrases in A minor pentatonic, each followed by a rest.
constexpr Note kMelody[] = {
    {0, 69, 0.30, 1.0},  {1, 72, 0.45, 0.8},  {2, 76, 0.60, 0.9}, {3, 79, 0.70, 0.7},
    {4, 76, 0.55, 0.8},  {6, 81, 0.25, 1.0},
    {10, 74, 0.70, 0.9}, {11, 72, 0.55, 0.7}, {12, 69, 0.40, 0.9}, {13, 67, 0.30, 0.7},
    {14, 57, 0.50, 1.0},
};

}  // namespace

DemoSignal::DemoSignal() {
    const auto n = static_cast<std::size_t>(kSeconds * kSampleRate);
    left_.assign(n, 0.0f);
    right_.assign(n, 0.0f);
    for (const Note& note : kMelody) add_note(note.beat * 0.25, note.midi, note.pan, note.velocity);

    float peak = 0.0f;
    for (std::size_t i = 0; i < n; ++i) peak = std::max({peak, std::fabs(left_[i]), std::fabs(right_[i])});
    if (peak > 0.0f) {
        const auto gain = static_cast<float>(kPeak / peak);
        for (std::size_t i = 0; i < n; ++i) {
            left_[i] *= gain;
            right_[i] *= gain;
        }
    }
}

// A two-operator FM pluck: the modulation index and the level both decay, so the
// attack is bright and the tail close to a sine.
void DemoSignal::add_note(double start, double midi_note, double pan, double velocity) {
    const double frequency = 440.0 * std::pow(2.0, (midi_note - 69.0) / 12.0);
    const double two_pi = 2.0 * std::numbers::pi;
    const double gain_left = std::cos(pan * std::numbers::pi / 2.0) * velocity;
    const double gain_right = std::sin(pan * std::numbers::pi / 2.0) * velocity;
    const auto first = static_cast<std::size_t>(start * kSampleRate);
    const auto length = static_cast<std::size_t>(kNoteLength * kSampleRate);
    for (std::size_t k = 0; k < length && first + k < left_.size(); ++k) {
        const double t = static_cast<double>(k) / kSampleRate;
        const double attack = std::min(1.0, t / 0.003);
        const double release = std::min(1.0, (kNoteLength - t) / 0.05);
        const double level = attack * release * std::exp(-t / 0.25);
        const double index = 2.5 * std::exp(-t / 0.06);
        const double modulator = std::sin(two_pi * 2.0 * frequency * t);
        const double v = level * std::sin(two_pi * frequency * t + index * modulator);
        left_[first + k] += static_cast<float>(v * gain_left);
        right_[first + k] += static_cast<float>(v * gain_right);
    }
}

}  // namespace tsv::render
