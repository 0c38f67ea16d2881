// The note values of Sync Delay: what the seconds name, what fits the delay line, and
// the typed forms.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "engine/NoteValues.h"

namespace tsv::test {
namespace {

using vx::NoteValues;

// Turns an empty result into "(none)", so one column of expected strings covers both the notes
// found and the refusals.
std::string named(std::optional<int> note) { return note ? NoteValues::name(*note) : "(none)"; }

// The seconds are always read at 120 bpm: 0.375 s is 0.75 quarters and gives 1/8 dotted even with
// 90 as the tempo. The tempo only decides which notes fit into the length given as the third
// argument.
TEST(NoteValues, SecondsAtTheReferenceTempoNameTheNearestNoteThatFits) {
    struct Case {
        double seconds, bpm;
        const char* note;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Zero, negative and NaN seconds fall to the shortest note, while a tempo of 0, NaN or just
    // above 1000 gives no note.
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

// The longest case is 2/1: 8 quarters, exactly 4 s at 120 bpm, so the limit has to be inclusive
// for that note to name itself.
TEST(NoteValues, EveryNoteFitsFourSecondsAtTheReferenceTempoAndItsOwnSecondsNameIt) {
    for (int i = 0; i < static_cast<int>(NoteValues::table().size()); ++i) {
        const double seconds = NoteValues::reference_seconds(i);
        EXPECT_LE(seconds, 4.0) << NoteValues::name(i);
        EXPECT_EQ(NoteValues::nearest(seconds, 120.0, 4.0), i) << NoteValues::name(i);
        EXPECT_EQ(NoteValues::parse(NoteValues::name(i)), i) << NoteValues::name(i);
    }
}

// Letter case and spaces do not matter, but a second suffix, a plain number or a length outside
// the table is refused. A dotted 2/1 would last 6 s at 120 bpm, beyond the 4 s that the table
// keeps to.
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

}  // namespace
}  // namespace tsv::test
