#pragma once
// The effect's parameter table: one record per named parameter, by index. The engine
// builds its descriptors from it; the Turtle generator (through the engine) and the
// editor read it. Adding a parameter means adding a record here.
#include <cstdint>

namespace vx {

// How an editor offers a parameter.
enum class ParameterKind : std::uint8_t {
    Continuous,   // a value in [min, max]
    Toggle,       // off (0) or on (1)
    Choice,       // one of the labelled values min ... max
    Integer,      // a whole number in [min, max]
    Hidden,       // stored and automatable, but no processing reads it: not offered
};

struct ParameterEntry {
    int index;
    const char* name;
    int unit;              // host unit code (1 indexed, 2 boolean, 4 seconds, 13 dB, 14 gain, 17 fader, 25 ratio, 26 custom)
    float min;
    float max;
    float default_value;   // informational; nothing in the effect reads it
    bool automatable;
    ParameterKind kind;   // Choice: the labels of the values are the parameter's notes (ParameterNotes)
};

inline constexpr int kParameterCount = 55;
inline constexpr float kTinyParameterValue = 1e-8f;   // bit pattern 0x322BCC77

// The named parameters; every index left free is an "unknwn" filler (kFillerEntry).
inline constexpr ParameterEntry kParameterEntries[] = {
    {0, "Pre Delay L", 4, 0.0f, 4.0f, 0.0f, true, ParameterKind::Continuous},
    {1, "Pre Delay R", 4, 0.0f, 4.0f, 0.0f, true, ParameterKind::Continuous},
    {2, "Delay L", 4, 0.0f, 4.0f, 0.0f, true, ParameterKind::Continuous},
    {3, "Delay R", 4, 0.0f, 4.0f, 0.0f, true, ParameterKind::Continuous},
    {4, "Reverse L", 2, 0.0f, 1.0f, 0.0f, true, ParameterKind::Toggle},
    {5, "Reverse R", 2, 0.0f, 1.0f, 0.0f, true, ParameterKind::Toggle},
    {6, "Feedback LL", 14, -1.0f, 1.0f, 0.0f, true, ParameterKind::Continuous},
    {7, "Feedback LR", 14, -1.0f, 1.0f, 0.0f, true, ParameterKind::Continuous},
    {8, "Feedback RL", 14, -1.0f, 1.0f, 0.0f, true, ParameterKind::Continuous},
    {9, "Feedback RR", 14, -1.0f, 1.0f, 0.0f, true, ParameterKind::Continuous},
    {10, "Warp L", 26, kTinyParameterValue, 1.0f, 0.0f, true, ParameterKind::Continuous},
    {11, "Warp R", 26, kTinyParameterValue, 1.0f, 0.0f, true, ParameterKind::Continuous},
    {12, "Resonance L", 14, kTinyParameterValue, 1.0f, 0.0f, true, ParameterKind::Continuous},
    {13, "Resonance R", 14, kTinyParameterValue, 1.0f, 0.0f, true, ParameterKind::Continuous},
    {14, "Cutoff L", 14, kTinyParameterValue, 1.0f, 0.0f, true, ParameterKind::Continuous},
    {15, "Cutoff R", 14, kTinyParameterValue, 1.0f, 0.0f, true, ParameterKind::Continuous},
    {16, "Threshold L", 13, -60.0f, 0.0f, 0.0f, true, ParameterKind::Continuous},
    {17, "Ratio L", 25, 1.0f, 1000.0f, 0.0f, true, ParameterKind::Continuous},
    {18, "Attack L", 4, 0.0f, 1.0f, 0.0f, true, ParameterKind::Continuous},
    {20, "Release L", 4, 0.0f, 1.0f, 0.0f, true, ParameterKind::Continuous},
    {21, "Threshold R", 13, -60.0f, 0.0f, 0.0f, true, ParameterKind::Continuous},
    {22, "Ratio R", 25, 1.0f, 1000.0f, 0.0f, true, ParameterKind::Continuous},
    {23, "Attack R", 4, 0.0f, 1.0f, 0.0f, true, ParameterKind::Continuous},
    {25, "Release R", 4, 0.0f, 1.0f, 0.0f, true, ParameterKind::Continuous},
    {26, "Sat L", 14, kTinyParameterValue, 1.0f, 0.0f, true, ParameterKind::Continuous},
    {27, "Sat R", 14, kTinyParameterValue, 1.0f, 0.0f, true, ParameterKind::Continuous},
    {29, "Bmp Lp Start L", 14, 0.0f, 1.0f, 0.0f, true, ParameterKind::Continuous},
    {30, "Bmp Lp End L", 14, 0.0f, 1.0f, 1.0f, true, ParameterKind::Continuous},
    {31, "Bmp Y Off L", 14, 0.0f, 1.0f, 0.0f, true, ParameterKind::Hidden},
    {32, "Bmp Lp Idx L", 14, 0.0f, 1.0f, 0.0f, false, ParameterKind::Continuous},
    {34, "Bmp Lp Start R", 14, 0.0f, 1.0f, 0.0f, true, ParameterKind::Continuous},
    {35, "Bmp Lp End R", 14, 0.0f, 1.0f, 1.0f, true, ParameterKind::Continuous},
    {36, "Bmp Y Off R", 14, 0.0f, 1.0f, 0.0f, true, ParameterKind::Hidden},
    {37, "Bmp Lp Idx R", 14, 0.0f, 1.0f, 0.0f, false, ParameterKind::Continuous},
    {38, "Bmp Anl Type L", 1, 0.0f, 2.0f, 0.0f, true, ParameterKind::Hidden},
    {39, "Bmp Anl Type R", 1, 0.0f, 2.0f, 0.0f, true, ParameterKind::Hidden},
    {40, "Filter Src L", 1, 0.0f, 2.0f, 0.0f, true, ParameterKind::Choice},
    {41, "Filter Src R", 1, 0.0f, 3.0f, 0.0f, true, ParameterKind::Choice},
    {42, "Filter Order", 1, 2.0f, 80.0f, 0.0f, true, ParameterKind::Integer},
    {43, "Step Time", 4, 0.0f, 4.0f, 1.0f, true, ParameterKind::Continuous},
    {44, "Time Constant", 26, 0.0f, 1.0f, 0.2f, true, ParameterKind::Continuous},
    {45, "Mix", 14, 0.0f, 1.0f, 0.0f, true, ParameterKind::Continuous},
    {46, "Out", 17, 0.0f, 1.0f, 0.0f, true, ParameterKind::Continuous},
    {49, "Sync Delay", 2, 0.0f, 1.0f, 0.0f, true, ParameterKind::Toggle},
    {50, "Sync Scan", 2, 0.0f, 1.0f, 0.0f, true, ParameterKind::Toggle},
    {51, "Oversample", 2, 0.0f, 1.0f, 0.0f, true, ParameterKind::Hidden},
    {52, "Fadeout", 4, 0.0f, 4.0f, 0.0f, true, ParameterKind::Hidden},
    {53, "Anal Warp L", 14, kTinyParameterValue, 1.0f, 0.0f, true, ParameterKind::Hidden},
    {54, "Anal Warp R", 14, kTinyParameterValue, 1.0f, 0.0f, true, ParameterKind::Hidden},
};

// What fills every index no named parameter takes.
inline constexpr ParameterEntry kFillerEntry = {-1, "unknwn", 26, 0.0f, 1.0f, 0.5f, true, ParameterKind::Hidden};

// The record of an index 0 ... 54 (a filler where no parameter is named); null outside.
constexpr const ParameterEntry* parameter_entry(int index) {
    if (index < 0 || index >= kParameterCount) return nullptr;
    for (const ParameterEntry& s : kParameterEntries)
        if (s.index == index) return &s;
    return &kFillerEntry;
}

}  // namespace vx
