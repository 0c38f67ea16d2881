#pragma once
// What each of the effect's 55 parameters means, for the hosts and tools that show
// it: a one-line comment, labelled values of the choices, the unit of its values and
// whether its range is logarithmic. It completes the parameter table (names, units
// codes, ranges) and is keyed by the same indices; the plug-in's Turtle and
// `tessivar params` are written from both.
#include <span>

namespace vx {

struct ScalePoint {
    float value;
    const char* label;
};

struct ParameterNote {
    const char* comment;               // one line, no trailing newline
    std::span<const ScalePoint> points;  // labelled values; empty for continuous ranges
    bool enumeration;                  // only the labelled values are meaningful
    bool logarithmic;                  // the range is best shown on a logarithmic scale
    const char* unit;                  // "s", "dB", "coef", "ratio", or null when it has none
};

class ParameterNotes {
public:
    // The note of a parameter index 0 to 54; a note with an empty comment otherwise.
    static const ParameterNote& of(int index);
};

}  // namespace vx
