#pragma once
// The transport of the tool's host: playing from the start of the file at a fixed
// tempo in 4/4. Gives, for a sample position, what a host's beat-and-tempo and
// musical-time callbacks report.
#include <cstdint>

namespace tsv::render {

class HostTransport {
public:
    struct Position {
        double beat = 0.0;                   // song position in beats
        double tempo = 120.0;                // beats per minute
        float time_sig_numerator = 4.0f;
        std::uint32_t time_sig_denominator = 4;
        double measure_down_beat = 0.0;      // beat of the current bar's first beat
        std::uint32_t samples_to_next_beat = 0;
    };

    HostTransport(double sample_rate, double tempo);

    Position at(double sample_time) const;
    double samples_per_beat() const { return samples_per_beat_; }

private:
    double tempo_;
    double samples_per_beat_;
};

}  // namespace tsv::render
