#pragma once
// The effect's parameters as the editor shows them. Names, units, ranges, kinds,
// labels, unit symbols, notes and initial values are the effect's parameter records
// (parameters/ParameterEntries.h); this class only adds the editor's texts: how a value
// reads with its unit, and how typed text becomes a value.
#include <optional>
#include <string>

#include "parameters/ParameterEntries.h"

namespace tsv::editor {

class ParameterTable {
public:
    static constexpr int kCount = vx::kParameterCount;

    // Null for an index outside 0 to 54.
    static const vx::ParameterEntry* entry(int index);
    static vx::ParameterKind kind(int index);
    // Offered in the editor: every kind but Hidden.
    static bool isOffered(int index);
    // The value a reset returns to: the default program's.
    static float defaultValue(int index);
    // Within the range; whole numbers for toggles, choices and integers.
    static float clamp(int index, float value);
    // The unit as the editor writes it after a value ("s", "dB"), or an empty text.
    static std::string unitText(int index);
    // The value as shown: "0.25 s", "-45.00 dB", "On", "Bitmap L", "15".
    static std::string displayText(int index, float value);
    // A delay as Sync Delay plays it at `tempo` BPM: its note and that note's length,
    // "1/8 dotted · 0.500 s"; the plain time (as displayText) when the tempo is of no
    // use (0, outside 1-1000 BPM).
    static std::string syncedDelayText(int index, float seconds, double tempo);
    // "Delay L: 0.25 s".
    static std::string describe(int index, float value);
    // The label of a choice's value, or an empty text.
    static std::string label(int index, int value);
    // What the parameter does, in one line (empty for an index outside 0 to 54).
    static std::string note(int index);
    // Typed text as a value in the parameter's unit: a number with an optional unit
    // ("250 ms", "0.25 s", "-6 dB"), "on"/"off" for toggles, a label for choices, a
    // note for Delay L and R ("1/4", "1/8d", "1/16t": its seconds at 120 BPM, the time
    // Sync Delay reads as that note). The result is not clamped; empty when the text is
    // no value of this parameter.
    static std::optional<float> parse(int index, const std::string& text);
};

}  // namespace tsv::editor
