// The note values of Sync Delay: what the seconds name, what fits the delay line, and
// the typed forms.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "parameters/NoteValues.h"
#include "parameters/ParameterEntries.h"
#include "parameters/ValueText.h"

namespace tsv::test {
namespace {

using vx::NoteValues;

std::string named(std::optional<int> note) { return note ? NoteValues::name(*note) : "(none)"; }

TEST(NoteValues, SecondsAtTheReferenceTempoNameTheNearestNoteThatFits) {
    struct Case {
        double seconds, bpm;
        const char* note;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0.5, 120.0, "1/4"},
        {0.375, 90.0, "1/8 dotted"},
        {0.1667, 140.0, "1/8 triplet"},
        {0.25, 120.0, "1/8"},
        {0.3, 120.0, "1/4 triplet"},     // 0.6 quarters: 0.667 is nearer by ratio than 0.5
        {0.55, 120.0, "1/4"},            // 1.1 quarters
        {0.7, 120.0, "1/2 triplet"},     // 1.4 quarters
        {0.02, 120.0, "1/64 triplet"},
        {0.0, 120.0, "1/64 triplet"},
        {-1.0, 120.0, "1/64 triplet"},
        {nan, 120.0, "1/64 triplet"},
        {4.0, 120.0, "2/1"},
        {3.0, 120.0, "1/1 dotted"},
        {4.0, 60.0, "1/1"},              // 2/1 would last 8 s
        {4.0, 1.0, "1/64"},              // 3.75 s; a 1/32 triplet would be 5 s
        {4.0, 1000.0, "2/1"},
        {0.3, 0.0, "(none)"},
        {0.3, 1000.01, "(none)"},
        {0.3, nan, "(none)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(named(NoteValues::nearest(c.seconds, c.bpm, 4.0)), c.note) << c.seconds << " s at " << c.bpm;
    // A line too short for any note at this tempo.
    EXPECT_EQ(named(NoteValues::nearest(0.3, 1.0, 1.0)), "(none)");
}

TEST(NoteValues, EveryNoteFitsFourSecondsAtTheReferenceTempoAndItsOwnSecondsNameIt) {
    for (int i = 0; i < static_cast<int>(NoteValues::table().size()); ++i) {
        const double seconds = NoteValues::reference_seconds(i);
        EXPECT_LE(seconds, 4.0) << NoteValues::name(i);
        EXPECT_EQ(NoteValues::nearest(seconds, 120.0, 4.0), i) << NoteValues::name(i);
        EXPECT_EQ(NoteValues::parse(NoteValues::name(i)), i) << NoteValues::name(i);
    }
}

TEST(NoteValues, TypedNotes) {
    struct Case {
        const char* typed;
        const char* note;
    };
    const Case cases[] = {
        {"1/4", "1/4"},         {"1/8d", "1/8 dotted"},   {"1/8.", "1/8 dotted"},
        {"1/8 Dotted", "1/8 dotted"}, {"1/16t", "1/16 triplet"}, {" 1/16 T ", "1/16 triplet"},
        {"1/64t", "1/64 triplet"},    {"2/1", "2/1"},     {"1/1d", "1/1 dotted"},
        {"2/1d", "(none)"},     {"1/128", "(none)"},      {"1/3", "(none)"},
        {"1/8x", "(none)"},     {"0.5", "(none)"},        {"", "(none)"},
        {"1/", "(none)"},       {"/8", "(none)"},         {"1/8dd", "(none)"},
    };
    for (const Case& c : cases) EXPECT_EQ(named(NoteValues::parse(c.typed)), c.note) << '"' << c.typed << '"';
}

// The value texts of synced delays: the note and its length at the context's tempo
// while the context's Sync Delay is on, the time otherwise; a note typed, or the whole
// shown text, reads as the note's seconds at 120 BPM.
TEST(NoteValues, SyncedDelayTexts) {
    std::vector<float> values(vx::kParameterCount, 0.0f);
    struct Case {
        float sync;
        double tempo;
        float seconds;
        const char* shown;
    };
    const Case cases[] = {
        {1.0f, 90.0, 0.375f, "1/8 dotted \u00b7 0.500 s"},
        {1.0f, 140.0, 0.5f, "1/4 \u00b7 0.429 s"},
        {1.0f, 120.0, 0.1667f, "1/8 triplet \u00b7 0.167 s"},
        {1.0f, 0.0, 0.375f, "375 ms"},
        {0.0f, 90.0, 0.375f, "375 ms"},
    };
    for (const Case& c : cases) {
        values[vx::kSyncDelay] = c.sync;
        const vx::ValueContext context{.sample_rate = 48000.0, .values = values, .tempo = c.tempo};
        EXPECT_EQ(vx::ValueText::format(vx::kDelayR, c.seconds, context), c.shown);
        const vx::ValueText::Parsed back = vx::ValueText::parse(vx::kDelayR, c.shown, context);
        ASSERT_TRUE(back.value) << c.shown << ": " << back.error;
        // What is read back names the same note (or is the same time).
        EXPECT_EQ(vx::ValueText::format(vx::kDelayR, *back.value, context), c.shown);
    }
    EXPECT_FLOAT_EQ(*vx::ValueText::parse(vx::kDelayL, "1/8d", {}).value, 0.375f);
    EXPECT_FLOAT_EQ(*vx::ValueText::parse(vx::kDelayL, "1/16T", {}).value, 0.5f / 6.0f);
    EXPECT_FALSE(vx::ValueText::parse(vx::kPreDelayL, "1/8d", {}).value);   // notes are for the synced delays
    EXPECT_FALSE(vx::ValueText::parse(vx::kDelayL, "1/7", {}).value);
}

}  // namespace
}  // namespace tsv::test
