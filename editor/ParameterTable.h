#pragma once
// The effect's parameters as the editor shows them. Names, units, ranges, kinds,
// labels, unit symbols, notes and initial values are the effect's parameter records
// (parameters/ParameterEntries.h), and the texts of the values are the ones every front
// end shows (parameters/ValueText.h); this class adds what only the editor needs.
#include <optional>
#include <string>

#include "parameters/ParameterEntries.h"
#include "parameters/ValueText.h"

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
    // Within the range; whole numbers for toggles, choices and integers; the default
    // for not-a-number. Every value the editor writes to a port goes through it.
    static float clamp(int index, float value);
    // The value as shown: "250 ms", "-45.0 dB", "50 %", "On", "Bitmap L", "15".
    static std::string displayText(int index, float value, const vx::ValueContext& context = {});
    // "Delay L: 250 ms".
    static std::string describe(int index, float value, const vx::ValueContext& context = {});
    // The label of a choice's value, or an empty text.
    static std::string label(int index, int value);
    // What the parameter does, in one line (empty for an index outside 0 to 54).
    static std::string note(int index);
    // Typed text as a value (the forms of vx::ValueText: "250 ms", "0.25", "-6 dB",
    // "50 %", "on", a label). Not clamped; empty when the text is no value of this
    // parameter (vx::ValueText::parse says why).
    static std::optional<float> parse(int index, const std::string& text, const vx::ValueContext& context = {});
};

}  // namespace tsv::editor
