#pragma once
// Snapshot of the host's transport and tempo, handed to the effect before a block.
#include <cstdint>

namespace vx {

struct TimeInfo {
    double sample_rate = 44100.0;       // Hz
    double beat_position = 0.0;         // song position in quarter notes
    double sample_position = 0.0;       // song position in samples
    double nanosecond_position = 0.0;   // song position in nanoseconds
    double reserved_0 = 0.0;
    double tempo = 120.0;               // beats per minute
    double reserved_1[3] = {0.0, 0.0, 0.0};
    double samples_to_next_beat = 0.0;  // filled by the host shell when it knows the bar grid
    double samples_to_next_bar = 0.0;
    std::int32_t time_sig_numerator = 4;
    std::int32_t time_sig_denominator = 4;
    std::int32_t reserved_2[3] = {0, 0, 0};
};

}  // namespace vx
