#pragma once
// Delay times as note values of the host's tempo (Sync Delay).
//
// A synced delay keeps its time in seconds, as every program, bank and session stores
// it, and reads those seconds at the reference tempo of 120 BPM: 0.5 s is a quarter
// note, 0.375 s a dotted eighth, 0.1667 s an eighth triplet. The reading snaps to the
// nearest note of the table (straight, dotted and triplet values from the 1/64 triplet
// to 2/1, nearest by ratio) among those that fit the delay line at the current tempo,
// and the delay is that note at the current tempo. The table's shortest note lasts
// 2.5 s at the lowest tempo, so a synced delay is never 0 and always fits four seconds.
//
// Used by the engine on the audio thread (nearest, seconds_at: no allocation) and by
// the editor and the tool for their texts.
#include <optional>
#include <span>
#include <string_view>

namespace vx {

class NoteValues {
public:
    struct Note {
        double quarters;    // length in quarter notes
        const char* name;     // "1/8 dotted", "1/16 triplet", "1/4"
        const char* symbol;   // "1/8d", "1/16t", "1/4": the short form, also typed
    };

    static constexpr double reference_tempo = 120.0;
    // Tempos outside this range, and any that is not a number, give no note: the
    // delay plays its plain time.
    static constexpr double lowest_tempo = 1.0;
    static constexpr double highest_tempo = 1000.0;

    // Shortest first.
    static std::span<const Note> table();

    static bool usable_tempo(double bpm) { return bpm >= lowest_tempo && bpm <= highest_tempo; }

    // The note that `seconds` names at the reference tempo, among the notes that last
    // at most `longest` seconds at `bpm`; a time of 0 or less (or not a number) names
    // the shortest. Empty when the tempo is not usable or no note fits.
    static std::optional<int> nearest(double seconds, double bpm, double longest);

    // The note's length in seconds at `bpm`, and at the reference tempo.
    static double seconds_at(int note, double bpm);
    static double reference_seconds(int note) { return seconds_at(note, reference_tempo); }

    static const char* name(int note);
    static const char* symbol(int note);

    // A typed note: "1/4", "1/8d", "1/8.", "1/8 dotted", "1/16t", "1/16 triplet", in
    // any case and with any spaces. Empty for anything else.
    static std::optional<int> parse(std::string_view text);
};

}  // namespace vx
