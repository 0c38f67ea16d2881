#pragma once
// The effect's parameters as the editor shows them: name, unit and range of each of
// the 55 indices, the same as the engine's table (a test holds the two together).
#include <string>

namespace tsv::editor {

class ParameterTable {
public:
    static constexpr int kCount = 55;
    static constexpr int kUnitIndexed = 1;
    static constexpr int kUnitBoolean = 2;
    static constexpr int kUnitSeconds = 4;
    static constexpr int kUnitDecibels = 13;

    struct Entry {
        const char* name;
        int unit;
        float min;
        float max;
    };

    // Null for an index outside 0 to 54.
    static const Entry* entry(int index);
    // Parameters with a continuous range: neither indexed, boolean nor a filler.
    static bool isContinuous(int index);
    static float clamp(int index, float value);
    // The value with two decimals and the unit ("0.25 s", "-45.00 dB").
    static std::string displayText(int index, float value);
};

}  // namespace tsv::editor
