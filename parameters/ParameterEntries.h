#pragma once
// The effect's parameters, one constexpr record per index: name, host unit, range,
// initial value, how an editor offers it and what it means. Everything that shows,
// stores or checks a parameter reads these records: the engine's descriptors, the
// program slots' initial values, the plug-in's Turtle, the editor, `tessivar params`
// and the tests. The indices are stored in every program, bank file and session, so
// they never move.
//
// A record names only the fields that differ from the defaults below (designated
// initialisers, in declaration order). A new field gets a default here and is named
// only in the records that need another value.
#include <cstdint>
#include <span>
#include <string_view>

namespace vx {

// The index of every parameter. The unnamed indices are placeholders ("unknwn").
enum ParameterIndex : int {
    kPreDelayL = 0,
    kPreDelayR = 1,
    kDelayL = 2,
    kDelayR = 3,
    kReverseL = 4,
    kReverseR = 5,
    kFeedbackLL = 6,
    kFeedbackLR = 7,
    kFeedbackRL = 8,
    kFeedbackRR = 9,
    kWarpL = 10,
    kWarpR = 11,
    kResonanceL = 12,
    kResonanceR = 13,
    kCutoffL = 14,
    kCutoffR = 15,
    kThresholdL = 16,
    kRatioL = 17,
    kAttackL = 18,
    kUnused19 = 19,
    kReleaseL = 20,
    kThresholdR = 21,
    kRatioR = 22,
    kAttackR = 23,
    kUnused24 = 24,
    kReleaseR = 25,
    kSatL = 26,
    kSatR = 27,
    kUnused28 = 28,
    kLoopStartL = 29,
    kLoopEndL = 30,
    kLoopOffsetL = 31,
    kLoopIndexL = 32,
    kUnused33 = 33,
    kLoopStartR = 34,
    kLoopEndR = 35,
    kLoopOffsetR = 36,
    kLoopIndexR = 37,
    kAnalysisTypeL = 38,
    kAnalysisTypeR = 39,
    kFilterSrcL = 40,
    kFilterSrcR = 41,
    kFilterOrder = 42,
    kStepTime = 43,
    kTimeConstant = 44,
    kMix = 45,
    kOut = 46,
    kUnused47 = 47,
    kUnused48 = 48,
    kSyncDelay = 49,
    kSyncScan = 50,
    kOversample = 51,
    kFadeout = 52,
    kAnalysisWarpL = 53,
    kAnalysisWarpR = 54,
};

inline constexpr int kParameterCount = 55;

// Host unit codes.
enum ParameterUnit : int {
    kUnitIndexed = 1,
    kUnitBoolean = 2,
    kUnitSeconds = 4,
    kUnitDecibels = 13,
    kUnitGain = 14,
    kUnitFader = 17,
    kUnitRatio = 25,
    kUnitCustom = 26,
};

// How an editor offers a parameter.
enum class ParameterKind : std::uint8_t {
    Continuous,   // a value in [min, max]
    Toggle,       // off (0) or on (1)
    Choice,       // one of the labelled values min ... max
    Integer,      // a whole number in [min, max]
    Hidden,       // stored and automatable, but no processing reads it: not offered
};

// How a value reads for a musician (parameters/ValueText): the unit it is shown in.
// Toggles, choices and whole numbers read by their kind and ignore this.
enum class ValueDisplay : std::uint8_t {
    Plain,            // the number as it is, two decimals
    Time,             // seconds: "7.1 ms", "375 ms", "1.25 s"
    Decibels,         // the value is in dB: "-48.0 dB"
    FaderDecibels,    // a linear gain on a fader curve, shown in dB: "-18.1 dB", "-inf dB"
    Percent,          // a fraction of 0 ... 1: "50 %"
    ToneCorner,       // the tone filter's coefficient: its corner in Hz, else in %
    Ratio,            // "50:1"
};

// A labelled value of a parameter.
struct ScalePoint {
    float value;
    const char* label;
};

// value clamped into [min, max]; not-a-number settles on min. Every value a host, an
// editor, a program or a preset hands the effect goes through this rule.
constexpr float clamp_to_range(float value, float min, float max) {
    if (value != value) return min;
    if (value > max) return max;
    return min < value ? value : min;
}

struct ParameterEntry {
    int index = -1;
    const char* name = "unknwn";
    int unit = kUnitCustom;
    float min = 0.0f;
    float max = 1.0f;
    float initial = 0.0f;          // the value in a new program slot ("Default")
    float default_value = 0.0f;    // informational; nothing in the effect reads it
    bool automatable = true;
    ParameterKind kind = ParameterKind::Continuous;   // Choice: the labels are `points`
    const char* comment = "";      // what the parameter does, one line without a newline
    std::span<const ScalePoint> points = {};          // labelled values; empty for ranges
    bool enumeration = false;      // only the labelled values are meaningful
    bool logarithmic = false;      // the range is best shown on a logarithmic scale
    const char* unit_symbol = nullptr;   // "s", "dB", "coef", "ratio", or null for none
    ValueDisplay display = ValueDisplay::Plain;

    constexpr float clamp(float value) const { return clamp_to_range(value, min, max); }

    // Kept off hosts' generic controls and automation lists: the placeholders, what the
    // effect moves itself, and what no processing reads. Such a value is still stored in
    // states, programs and banks.
    constexpr bool off_host_controls() const {
        return std::string_view(name) == ParameterEntry{}.name || !automatable || kind == ParameterKind::Hidden;
    }
};

inline constexpr float kTinyParameterValue = 1e-8f;   // bit pattern 0x322BCC77

namespace parameter_texts {

inline constexpr ScalePoint kAnalysisTypes[] = {
    {0.0f, "Grey columns"},
    {1.0f, "Type 1 (as grey)"},
    {2.0f, "Type 2 (as grey)"},
};
inline constexpr ScalePoint kSourcesLeft[] = {
    {0.0f, "Bitmap L"},
    {1.0f, "Hold"},
    {2.0f, "Hold (2)"},
};
inline constexpr ScalePoint kSourcesRight[] = {
    {0.0f, "Bitmap R"},
    {1.0f, "Hold"},
    {2.0f, "Follow L"},
    {3.0f, "Hold (3)"},
};

inline constexpr const char* kUnused = "Unused placeholder; it has no effect.";
inline constexpr const char* kStoredOnly = "Stored in programs and presets; it does not change the sound.";

// An index no named parameter takes.
constexpr ParameterEntry placeholder(int index) {
    return {.index = index, .default_value = 0.5f, .kind = ParameterKind::Hidden, .comment = kUnused};
}

}  // namespace parameter_texts

// The records, in index order.
inline constexpr ParameterEntry kParameterEntries[kParameterCount] = {
    {.index = kPreDelayL, .name = "Pre Delay L", .unit = kUnitSeconds, .max = 4.0f,
     .comment = "Delay before the left input enters its echo loop.", .unit_symbol = "s",
     .display = ValueDisplay::Time},
    {.index = kPreDelayR, .name = "Pre Delay R", .unit = kUnitSeconds, .max = 4.0f,
     .comment = "Delay before the right input enters its echo loop.", .unit_symbol = "s",
     .display = ValueDisplay::Time},
    {.index = kDelayL, .name = "Delay L", .unit = kUnitSeconds, .max = 4.0f, .initial = 0.25f,
     .comment = "Echo time of the left delay line; a change glides. With Sync Delay on the time names a note "
                "read at 120 BPM (0.5 s a quarter, 0.375 s a dotted eighth) that plays at the host's tempo.",
     .unit_symbol = "s",
     .display = ValueDisplay::Time},
    {.index = kDelayR, .name = "Delay R", .unit = kUnitSeconds, .max = 4.0f, .initial = 0.25f,
     .comment = "Echo time of the right delay line; a change glides. With Sync Delay on the time names a note "
                "read at 120 BPM (0.5 s a quarter, 0.375 s a dotted eighth) that plays at the host's tempo.",
     .unit_symbol = "s",
     .display = ValueDisplay::Time},
    {.index = kReverseL, .name = "Reverse L", .unit = kUnitBoolean, .kind = ParameterKind::Toggle,
     .comment = "Plays the left echoes backwards, in cross-faded segments as long as Delay L."},
    {.index = kReverseR, .name = "Reverse R", .unit = kUnitBoolean, .kind = ParameterKind::Toggle,
     .comment = "Plays the right echoes backwards, in cross-faded segments as long as Delay R."},
    {.index = kFeedbackLL, .name = "Feedback LL", .unit = kUnitGain, .min = -1.0f,
     .comment = "Share of the left loop's output fed back into the left delay; negative values invert it.",
     .unit_symbol = "coef"},
    {.index = kFeedbackLR, .name = "Feedback LR", .unit = kUnitGain, .min = -1.0f,
     .comment = "Share of the left loop's output fed into the right delay.", .unit_symbol = "coef"},
    {.index = kFeedbackRL, .name = "Feedback RL", .unit = kUnitGain, .min = -1.0f,
     .comment = "Share of the right loop's output fed into the left delay.", .unit_symbol = "coef"},
    {.index = kFeedbackRR, .name = "Feedback RR", .unit = kUnitGain, .min = -1.0f,
     .comment = "Share of the right loop's output fed back into the right delay; negative values invert it.",
     .unit_symbol = "coef"},
    {.index = kWarpL, .name = "Warp L", .unit = kUnitCustom, .min = kTinyParameterValue, .initial = 0.7f,
     .comment = "Frequency warping of the left lattice filter: how its resonances spread over the spectrum.",
     .display = ValueDisplay::Percent},
    {.index = kWarpR, .name = "Warp R", .unit = kUnitCustom, .min = kTinyParameterValue, .initial = 0.7f,
     .comment = "Frequency warping of the right lattice filter: how its resonances spread over the spectrum.",
     .display = ValueDisplay::Percent},
    {.index = kResonanceL, .name = "Resonance L", .unit = kUnitGain, .min = kTinyParameterValue, .initial = 0.5f,
     .comment = "Sharpness of the left lattice filter's resonances.",
     .display = ValueDisplay::Percent},
    {.index = kResonanceR, .name = "Resonance R", .unit = kUnitGain, .min = kTinyParameterValue, .initial = 0.5f,
     .comment = "Sharpness of the right lattice filter's resonances.",
     .display = ValueDisplay::Percent},
    {.index = kCutoffL, .name = "Cutoff L", .unit = kUnitGain, .min = kTinyParameterValue, .initial = 1.0f,
     .comment = "Low-pass tone filter in the left feedback loop; 1 leaves it open.",
     .display = ValueDisplay::ToneCorner},
    {.index = kCutoffR, .name = "Cutoff R", .unit = kUnitGain, .min = kTinyParameterValue, .initial = 1.0f,
     .comment = "Low-pass tone filter in the right feedback loop; 1 leaves it open.",
     .display = ValueDisplay::ToneCorner},
    {.index = kThresholdL, .name = "Threshold L", .unit = kUnitDecibels, .min = -60.0f, .max = 0.0f,
     .comment = "Level above which the left loop's compressor acts.", .unit_symbol = "dB",
     .display = ValueDisplay::Decibels},
    {.index = kRatioL, .name = "Ratio L", .unit = kUnitRatio, .min = 1.0f, .max = 1000.0f, .initial = 50.0f,
     .comment = "Compression ratio of the left loop's compressor; 1 leaves the level alone.", .logarithmic = true,
     .unit_symbol = "ratio",
     .display = ValueDisplay::Ratio},
    {.index = kAttackL, .name = "Attack L", .unit = kUnitSeconds,
     .comment = "Time the left compressor takes to follow a rising level.", .unit_symbol = "s",
     .display = ValueDisplay::Time},
    parameter_texts::placeholder(kUnused19),
    {.index = kReleaseL, .name = "Release L", .unit = kUnitSeconds,
     .comment = "Time the left compressor takes to follow a falling level.", .unit_symbol = "s",
     .display = ValueDisplay::Time},
    {.index = kThresholdR, .name = "Threshold R", .unit = kUnitDecibels, .min = -60.0f, .max = 0.0f,
     .comment = "Level above which the right loop's compressor acts.", .unit_symbol = "dB",
     .display = ValueDisplay::Decibels},
    {.index = kRatioR, .name = "Ratio R", .unit = kUnitRatio, .min = 1.0f, .max = 1000.0f, .initial = 50.0f,
     .comment = "Compression ratio of the right loop's compressor; 1 leaves the level alone.", .logarithmic = true,
     .unit_symbol = "ratio",
     .display = ValueDisplay::Ratio},
    {.index = kAttackR, .name = "Attack R", .unit = kUnitSeconds,
     .comment = "Time the right compressor takes to follow a rising level.", .unit_symbol = "s",
     .display = ValueDisplay::Time},
    parameter_texts::placeholder(kUnused24),
    {.index = kReleaseR, .name = "Release R", .unit = kUnitSeconds,
     .comment = "Time the right compressor takes to follow a falling level.", .unit_symbol = "s",
     .display = ValueDisplay::Time},
    {.index = kSatL, .name = "Sat L", .unit = kUnitGain, .min = kTinyParameterValue,
     .comment = "Amount of saturation in the left feedback loop.",
     .display = ValueDisplay::Percent},
    {.index = kSatR, .name = "Sat R", .unit = kUnitGain, .min = kTinyParameterValue,
     .comment = "Amount of saturation in the right feedback loop.",
     .display = ValueDisplay::Percent},
    parameter_texts::placeholder(kUnused28),
    {.index = kLoopStartL, .name = "Bmp Lp Start L", .unit = kUnitGain, .initial = 0.3f,
     .comment = "Start of the scanned region of the left bitmap, as a fraction of its width."},
    {.index = kLoopEndL, .name = "Bmp Lp End L", .unit = kUnitGain, .initial = 0.5f, .default_value = 1.0f,
     .comment = "End of the scanned region of the left bitmap, as a fraction of its width."},
    {.index = kLoopOffsetL, .name = "Bmp Y Off L", .unit = kUnitGain, .kind = ParameterKind::Hidden,
     .comment = parameter_texts::kStoredOnly},
    {.index = kLoopIndexL, .name = "Bmp Lp Idx L", .unit = kUnitGain, .initial = 0.35f, .automatable = false,
     .comment = "Where the left bitmap scan starts. The effect moves the scan itself; the scan position outputs "
                "show where it is."},
    parameter_texts::placeholder(kUnused33),
    {.index = kLoopStartR, .name = "Bmp Lp Start R", .unit = kUnitGain, .initial = 0.3f,
     .comment = "Start of the scanned region of the right bitmap, as a fraction of its width."},
    {.index = kLoopEndR, .name = "Bmp Lp End R", .unit = kUnitGain, .initial = 0.5f, .default_value = 1.0f,
     .comment = "End of the scanned region of the right bitmap, as a fraction of its width."},
    {.index = kLoopOffsetR, .name = "Bmp Y Off R", .unit = kUnitGain, .kind = ParameterKind::Hidden,
     .comment = parameter_texts::kStoredOnly},
    {.index = kLoopIndexR, .name = "Bmp Lp Idx R", .unit = kUnitGain, .initial = 0.35f, .automatable = false,
     .comment = "Where the right bitmap scan starts. The effect moves the scan itself; the scan position outputs "
                "show where it is."},
    {.index = kAnalysisTypeL, .name = "Bmp Anl Type L", .unit = kUnitIndexed, .max = 2.0f,
     .kind = ParameterKind::Hidden,
     .comment = "Analysis of the left bitmap's columns; only grey columns exist, the other types sound the same.",
     .points = parameter_texts::kAnalysisTypes, .enumeration = true},
    {.index = kAnalysisTypeR, .name = "Bmp Anl Type R", .unit = kUnitIndexed, .max = 2.0f,
     .kind = ParameterKind::Hidden,
     .comment = "Analysis of the right bitmap's columns; only grey columns exist, the other types sound the same.",
     .points = parameter_texts::kAnalysisTypes, .enumeration = true},
    {.index = kFilterSrcL, .name = "Filter Src L", .unit = kUnitIndexed, .max = 2.0f, .kind = ParameterKind::Choice,
     .comment = "Source of the left filter's coefficients: the left bitmap's columns, or held at their last values.",
     .points = parameter_texts::kSourcesLeft, .enumeration = true},
    {.index = kFilterSrcR, .name = "Filter Src R", .unit = kUnitIndexed, .max = 3.0f, .kind = ParameterKind::Choice,
     .comment = "Source of the right filter's coefficients: the right bitmap's columns, held, or the left filter's.",
     .points = parameter_texts::kSourcesRight, .enumeration = true},
    {.index = kFilterOrder, .name = "Filter Order", .unit = kUnitIndexed, .min = 2.0f, .max = 80.0f, .initial = 15.0f,
     .kind = ParameterKind::Integer,
     .comment = "Number of lattice stages of both filters, read from each bitmap column."},
    {.index = kStepTime, .name = "Step Time", .unit = kUnitSeconds, .max = 4.0f, .default_value = 1.0f,
     .comment = "Pace of the scan through the bitmaps: one column step every eighth of this time.", .unit_symbol = "s",
     .display = ValueDisplay::Time},
    {.index = kTimeConstant, .name = "Time Constant", .unit = kUnitCustom, .initial = 0.2f, .default_value = 0.2f,
     .comment = "How smoothly the filters glide from one column's coefficients to the next.",
     .display = ValueDisplay::Percent},
    {.index = kMix, .name = "Mix", .unit = kUnitGain, .initial = 0.5f,
     .comment = "Balance of the dry input (0) and the processed echoes (1).",
     .display = ValueDisplay::Percent},
    {.index = kOut, .name = "Out", .unit = kUnitFader, .initial = 1.0f,
     .comment = "Output gain: 1 is 0 dB, 0.5 is -6 dB; the middle of its fader curve is about -18 dB.",
     .unit_symbol = "coef",
     .display = ValueDisplay::FaderDecibels},
    parameter_texts::placeholder(kUnused47),
    parameter_texts::placeholder(kUnused48),
    {.index = kSyncDelay, .name = "Sync Delay", .unit = kUnitBoolean, .kind = ParameterKind::Toggle,
     .comment = "When on, Delay L and Delay R are read at 120 BPM as the nearest straight, dotted or triplet note "
                "from 1/64 to 2/1 and play that note at the host's tempo (120 BPM without one; the plain time outside "
                "1-1000 BPM), at most 4 s; tempo changes glide."},
    {.index = kSyncScan, .name = "Sync Scan", .unit = kUnitBoolean, .kind = ParameterKind::Toggle,
     .comment = "When on, Step Time is rounded up to whole sixty-fourth notes of the host's tempo (120 BPM without "
                "one)."},
    {.index = kOversample, .name = "Oversample", .unit = kUnitBoolean, .kind = ParameterKind::Hidden,
     .comment = parameter_texts::kStoredOnly},
    {.index = kFadeout, .name = "Fadeout", .unit = kUnitSeconds, .max = 4.0f, .initial = 0.2f,
     .kind = ParameterKind::Hidden, .comment = parameter_texts::kStoredOnly, .unit_symbol = "s",
     .display = ValueDisplay::Time},
    {.index = kAnalysisWarpL, .name = "Anal Warp L", .unit = kUnitGain, .min = kTinyParameterValue,
     .kind = ParameterKind::Hidden, .comment = parameter_texts::kStoredOnly},
    {.index = kAnalysisWarpR, .name = "Anal Warp R", .unit = kUnitGain, .min = kTinyParameterValue,
     .kind = ParameterKind::Hidden, .comment = parameter_texts::kStoredOnly},
};

namespace parameter_texts {
constexpr bool records_in_index_order() {
    for (int i = 0; i < kParameterCount; ++i)
        if (kParameterEntries[i].index != i) return false;
    return true;
}
}  // namespace parameter_texts
static_assert(parameter_texts::records_in_index_order(), "record i describes parameter i");

// The record of an index 0 ... 54; null outside.
constexpr const ParameterEntry* parameter_entry(int index) {
    if (index < 0 || index >= kParameterCount) return nullptr;
    return &kParameterEntries[index];
}

}  // namespace vx
