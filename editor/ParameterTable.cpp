/*
 * Looks up parameter records by index and turns raw values into ones within the parameter's rules,
 * with a harmless answer for an unknown index. Texts and parsing are passed on to vx::ValueText.
 */
#include "editor/ParameterTable.h"

#include <cmath>

#include "parameters/ParameterEntries.h"

namespace tsv::editor {


const vx::ParameterEntry* ParameterTable::entry(int index) { return vx::parameter_entry(index); }

// An unknown index counts as Hidden, so callers that test the kind need no null check of their
// own.
vx::ParameterKind ParameterTable::kind(int index) {
    const vx::ParameterEntry* s = entry(index);
    return s ? s->kind : vx::ParameterKind::Hidden;
}

bool ParameterTable::isOffered(int index) { return entry(index) != nullptr && kind(index) != vx::ParameterKind::Hidden; }

// Goes through clamp, which comes back here for not-a-number, so a record's initial value must be
// a number.
float ParameterTable::defaultValue(int index) {
    const vx::ParameterEntry* s = entry(index);
    return s ? clamp(index, s->initial) : 0.0f;
}

float ParameterTable::clamp(int index, float value) {
    const vx::ParameterEntry* s = entry(index);
    if (s == nullptr) return value;
    // Whatever reaches the editor (a hostile message, a broken session) leaves it as a
    // value a host may store: not-a-number becomes the default.
    if (std::isnan(value)) return defaultValue(index);
    switch (s->kind) {
    case vx::ParameterKind::Toggle:
    case vx::ParameterKind::Choice:
    // Rounds halves upward before the range is applied: 2.5 becomes 3 and 1.4 becomes 1.
    case vx::ParameterKind::Integer: value = std::floor(value + 0.5f); break;
    default: break;
    }
    return s->clamp(value);
}

std::string ParameterTable::label(int index, int value) {
    // Passing this test also proves that the entry exists, which the loop below relies on.
    if (kind(index) != vx::ParameterKind::Choice) return "";
    for (const vx::ScalePoint& p : entry(index)->points)
        if (static_cast<int>(p.value) == value) return p.label;
    return "";
}

std::string ParameterTable::note(int index) {
    if (entry(index) == nullptr) return "";
    const char* comment = entry(index)->comment;
    return comment ? comment : "";
}

std::string ParameterTable::displayText(int index, float value, const vx::ValueContext& context) {
    return vx::ValueText::format(index, value, context);
}

std::string ParameterTable::describe(int index, float value, const vx::ValueContext& context) {
    return vx::ValueText::describe(index, value, context);
}

std::optional<float> ParameterTable::parse(int index, const std::string& typed, const vx::ValueContext& context) {
    // Only the value is kept; the rest of the parse result is dropped here.
    return vx::ValueText::parse(index, typed, context).value;
}

}  // namespace tsv::editor
