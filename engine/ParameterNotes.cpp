/*
 * Answers what a parameter means by looking up its index in one constant table. A row's position
 * is its key: the row at position 40 describes parameter 40. Rows point at label arrays and shared
 * texts that live as long as the program, so the reference the lookup returns stays valid. An
 * index outside the table yields a shared blank note instead of an error.
 */
#include "engine/ParameterNotes.h"

#include <iterator>

namespace vx {

namespace {

// Rows refer to these labels through spans, which do not own them, so the arrays need static
// storage. The values cover the range 0 to 2 of parameters 38 and 39.
constexpr ScalePoint kAnalysisTypes[] = {
    {0.0f, "Grey columns"},
    {1.0f, "Type 1 (as grey)"},
    {2.0f, "Type 2 (as grey)"},
};
constexpr ScalePoint kSourcesLeft[] = {
    {0.0f, "Bitmap L"},
    {1.0f, "Hold"},
    {2.0f, "Hold (2)"},
};
// Separate from the left list because parameter 41 reaches 3 and reads 2 differently: Follow L
// here, Hold (2) on the left.
constexpr ScalePoint kSourcesRight[] = {
    {0.0f, "Bitmap R"},
    {1.0f, "Hold"},
    {2.0f, "Follow L"},
    {3.0f, "Hold (3)"},
};

// Shared by rows 19, 24, 28, 33, 47 and 48, the indices that have no named record in the parameter
// table.
constexpr const char* kUnused = "Unused placeholder; it has no effect.";
// Shared by rows 31, 36 and 51 to 54, which the parameter table names but marks Hidden.
constexpr const char* kStoredOnly = "Stored in programs and presets; it does not change the sound.";

// Leaves the labels empty and both flags false. Rows with labels or a logarithmic range need those
// fields, so they spell out ParameterNote instead.
constexpr ParameterNote plain(const char* comment, const char* unit = nullptr) {
    return ParameterNote{comment, {}, false, false, unit};
}

constexpr ParameterNote kNotes[] = {
    /* 0 */ plain("Delay before the left input enters its echo loop.", "s"),
    /* 1 */ plain("Delay before the right input enters its echo loop.", "s"),
    /* 2 */ plain("Echo time of the left delay line; a change glides. With Sync Delay on it is rounded to the nearest sixteenth note.", "s"),
    /* 3 */ plain("Echo time of the right delay line; a change glides. With Sync Delay on it is rounded to the nearest sixteenth note.", "s"),
    /* 4 */ plain("Plays the left echoes backwards, in cross-faded segments as long as Delay L."),
    /* 5 */ plain("Plays the right echoes backwards, in cross-faded segments as long as Delay R."),
    /* 6 */ plain("Share of the left loop's output fed back into the left delay; negative values invert it.", "coef"),
    /* 7 */ plain("Share of the left loop's output fed into the right delay.", "coef"),
    /* 8 */ plain("Share of the right loop's output fed into the left delay.", "coef"),
    /* 9 */ plain("Share of the right loop's output fed back into the right delay; negative values invert it.", "coef"),
    /* 10 */ plain("Frequency warping of the left lattice filter: how its resonances spread over the spectrum."),
    /* 11 */ plain("Frequency warping of the right lattice filter: how its resonances spread over the spectrum."),
    /* 12 */ plain("Sharpness of the left lattice filter's resonances."),
    /* 13 */ plain("Sharpness of the right lattice filter's resonances."),
    /* 14 */ plain("Low-pass tone filter in the left feedback loop; 1 leaves it open."),
    /* 15 */ plain("Low-pass tone filter in the right feedback loop; 1 leaves it open."),
    /* 16 */ plain("Level above which the left loop's compressor acts.", "dB"),
    /* 17 */ ParameterNote{"Compression ratio of the left loop's compressor; 1 leaves the level alone.", {}, false, true, "ratio"},
    /* 18 */ plain("Time the left compressor takes to follow a rising level.", "s"),
    /* 19 */ plain(kUnused),
    /* 20 */ plain("Time the left compressor takes to follow a falling level.", "s"),
    /* 21 */ plain("Level above which the right loop's compressor acts.", "dB"),
    /* 22 */ ParameterNote{"Compression ratio of the right loop's compressor; 1 leaves the level alone.", {}, false, true, "ratio"},
    /* 23 */ plain("Time the right compressor takes to follow a rising level.", "s"),
    /* 24 */ plain(kUnused),
    /* 25 */ plain("Time the right compressor takes to follow a falling level.", "s"),
    /* 26 */ plain("Amount of saturation in the left feedback loop."),
    /* 27 */ plain("Amount of saturation in the right feedback loop."),
    /* 28 */ plain(kUnused),
    /* 29 */ plain("Start of the scanned region of the left bitmap, as a fraction of its width."),
    /* 30 */ plain("End of the scanned region of the left bitmap, as a fraction of its width."),
    /* 31 */ plain(kStoredOnly),
    /* 32 */ plain("Where the left bitmap scan starts. The effect moves the scan itself; the scan position outputs show where it is."),
    /* 33 */ plain(kUnused),
    /* 34 */ plain("Start of the scanned region of the right bitmap, as a fraction of its width."),
    /* 35 */ plain("End of the scanned region of the right bitmap, as a fraction of its width."),
    /* 36 */ plain(kStoredOnly),
    /* 37 */ plain("Where the right bitmap scan starts. The effect moves the scan itself; the scan position outputs show where it is."),
    /* 38 */ ParameterNote{"Analysis of the left bitmap's columns; only grey columns exist, the other types sound the same.", kAnalysisTypes, true, false, nullptr},
    /* 39 */ ParameterNote{"Analysis of the right bitmap's columns; only grey columns exist, the other types sound the same.", kAnalysisTypes, true, false, nullptr},
    /* 40 */ ParameterNote{"Source of the left filter's coefficients: the left bitmap's columns, or held at their last values.", kSourcesLeft, true, false, nullptr},
    /* 41 */ ParameterNote{"Source of the right filter's coefficients: the right bitmap's columns, held, or the left filter's.", kSourcesRight, true, false, nullptr},
    /* 42 */ plain("Number of lattice stages of both filters, read from each bitmap column."),
    /* 43 */ plain("Pace of the scan through the bitmaps: one column step every eighth of this time.", "s"),
    /* 44 */ plain("How smoothly the filters glide from one column's coefficients to the next."),
    /* 45 */ plain("Balance of the dry input (0) and the processed echoes (1)."),
    /* 46 */ plain("Output level on a fader curve: 0.5 is about -18 dB.", "coef"),
    /* 47 */ plain(kUnused),
    /* 48 */ plain(kUnused),
    /* 49 */ plain("When on, Delay L and Delay R are rounded to the nearest sixteenth note of the host's tempo (120 BPM without one) and follow tempo changes."),
    /* 50 */ plain("When on, Step Time is rounded up to whole sixty-fourth notes of the host's tempo (120 BPM without one)."),
    /* 51 */ plain(kStoredOnly),
    /* 52 */ plain(kStoredOnly, "s"),
    /* 53 */ plain(kStoredOnly),
    /* 54 */ plain(kStoredOnly),
};

// Catches a missing or surplus row, but not a wrong order. The 55 is written out here, so it must
// change together with kParameterCount.
static_assert(std::size(kNotes) == 55, "one note per parameter");

// Has static storage because of() returns a reference to it; its comment is an empty string, not
// null.
constexpr ParameterNote kNone = plain("");

}  // namespace

const ParameterNote& ParameterNotes::of(int index) {
    // The size is cast to int to keep the comparison signed: -1 and 55 give the blank note, 54 the
    // last row.
    if (index < 0 || index >= static_cast<int>(std::size(kNotes))) return kNone;
    return kNotes[index];
}

}  // namespace vx
