#pragma once
// The built-in demo input: a short stereo melody of FM plucks with rests between
// the phrases, so the echoes can be heard on their own. Deterministic.
#include <vector>

namespace tsv::render {

class DemoSignal {
public:
    static constexpr int kSampleRate = 44100;

    // Synthesises the melody; both channels have the same length.
    DemoSignal();

    const std::vector<float>& left() const { return left_; }
    const std::vector<float>& right() const { return right_; }
    long frames() const { return static_cast<long>(left_.size()); }

private:
    void add_note(double start, double midi_note, double pan, double velocity);

    std::vector<float> left_;
    std::vector<float> right_;
};

}  // namespace tsv::render
