// Program slots and the bitmap channels that write through into the current slot.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <png++/png.hpp>
#include <string>

#include "bitmap/CPngBitmapHelper.h"
#include "parameters/ParameterEntries.h"
#include "tests/engine/DefaultImages.h"
#include "tests/engine/EngineRig.h"

namespace {

using tsv::test::EngineRig;
using Program = vx::EffectTessivar::Program;

// Fills the buffer with 'x' first, so a call that wrote no terminator would show up as trailing
// x's in the comparison instead of passing by luck. The two spare bytes keep the buffer longer
// than the size passed on.
std::string program_name(vx::EffectTessivar& e, int index, unsigned long size = 64) {
    std::string buffer(size + 2, 'x');
    e.get_program_name(index, buffer.data(), size);
    return std::string(buffer.c_str());
}

// The text the engine would store for default image `number`.
std::string default_image_text(int number) {
    // Expected texts come from loading and re-encoding the image through the same helper class, so
    // the tests hold no base64 literals. The width and height are only output arguments here and
    // are dropped.
    vxfx::CPngBitmapHelper holder;
    holder.load_image(nullptr, number);
    unsigned long w = 0, h = 0;
    return holder.get_image_base64(w, h);
}

TEST(ProgramSlot, StartsAsTheDefaultProgram) {
    const Program p;
    EXPECT_STREQ(p.name, "Default");
    // Index 24 is the last byte of the name field: 24 characters and then the terminator.
    EXPECT_EQ(p.name[24], '\0');
    EXPECT_EQ(p.values[2], 0.25f);
    EXPECT_EQ(p.values[17], 50.0f);
    EXPECT_EQ(p.values[26], 0.0f);
    EXPECT_EQ(p.values[42], 15.0f);
    EXPECT_EQ(p.values[52], 0.2f);
    for (int i = 0; i < vx::kParameterCount; ++i) EXPECT_EQ(p.cc_numbers[i], -1) << i;
    EXPECT_EQ(p.get_b64BitmapString(true), "#0");
    EXPECT_EQ(p.get_b64BitmapString(false), "#0");

    // Copies share the texts; replacing one gives that slot a text of its own.
    Program q = p;
    // Compares pointers, not contents: the copy holds the same text object. Setting a text must
    // therefore replace the pointer, since writing through it would change p as well.
    EXPECT_EQ(q.bitmap_left.get(), p.bitmap_left.get());
    q.set_b64BitmapString(true, "abcd");
    EXPECT_EQ(q.get_b64BitmapString(true), "abcd");
    EXPECT_EQ(p.get_b64BitmapString(true), "#0");
    // A slot with no text at all reads as the reference to default image 0, so callers need no
    // null check.
    q.bitmap_right.reset();
    EXPECT_EQ(q.get_b64BitmapString(false), "#0");
}

TEST(ProgramSlot, NamesAreKeptToTwentyFourCharacters) {
    EngineRig rig;
    auto& e = *rig.effect;
    EXPECT_EQ(program_name(e, 0), "Default");
    // The size counts the terminator: 5 leaves room for four characters, "Defa".
    EXPECT_EQ(program_name(e, 0, 5), "Defa");
    const std::string exact = "ABCDEFGHIJKLMNOPQRSTUVWX";
    e.set_program_name(exact.c_str());
    EXPECT_EQ(program_name(e, 0), exact);
    e.set_program_name("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    EXPECT_EQ(program_name(e, 0), exact);
    e.set_program_name("Short");
    EXPECT_EQ(program_name(e, 0), "Short");
    // Compares all 25 bytes, because a C string comparison would stop at the first zero. After a
    // 24-character name, "Short" must also clear the tail: 5 characters and 20 zeros.
    EXPECT_EQ(std::string(e.program(0).name, 25), std::string("Short") + std::string(20, '\0'));
    char buffer[8];
    e.get_program_name(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Short");
    // Renaming touched only the current slot, 0; slot 7 still has its initial name.
    EXPECT_EQ(program_name(e, 7), "Default");
}

TEST(ProgramSlot, InitLeavesSlotZeroClampedWithItsBitmapTexts) {
    EngineRig rig;
    auto& e = *rig.effect;
    // These values start below their lower limit (26 starts at 0.0, for one). Slot 0 holds them
    // clamped to 1e-8, while slot 1 keeps the raw 0.0 because it has not been applied.
    for (int i : {26, 27, 53, 54}) EXPECT_EQ(e.program(0).values[i], 1e-8f) << i;
    EXPECT_EQ(e.program(1).values[26], 0.0f);
    const std::string text = default_image_text(0);
    // Texts of up to three characters are taken as image references, so a stored base64 text has
    // to be longer to be read back as an image.
    ASSERT_GT(text.size(), 3u);
    EXPECT_EQ(e.program(0).get_b64BitmapString(true), text);
    EXPECT_EQ(e.program(0).get_b64BitmapString(false), text);
    EXPECT_EQ(e.program(1).get_b64BitmapString(true), "#0");
    EXPECT_EQ(e.get_imageanalyser(0)->get_width(), 256u);
    EXPECT_EQ(e.get_imageanalyser(1)->get_grey_width(), 256);
}

TEST(ProgramSlot, SetProgramAppliesValuesAndBitmapsToSlotZero) {
    EngineRig rig;
    auto& e = *rig.effect;
    // Writes straight into the slot, past any clamping; the engine takes up these values only at
    // set_program below.
    Program& three = e.program(3);
    three.values[2] = 10.0f;     // outside the range
    three.values[6] = -0.25f;
    three.set_name("Three");
    three.set_b64BitmapString(true, "#1");                      // three characters: a default image
    const std::string right = default_image_text(1);
    three.set_b64BitmapString(false, right);                    // longer: base64 text
    e.set_program(3);

    EXPECT_EQ(e.get_parameter(2), 4.0f);
    EXPECT_EQ(e.program(0).values[2], 4.0f);
    // Clamping acts on the copy in slot 0: 10.0 becomes 4.0 there, and slot 3 keeps what was
    // written to it.
    EXPECT_EQ(three.values[2], 10.0f);
    EXPECT_EQ(e.get_parameter(6), -0.25f);
    EXPECT_EQ(e.get_bitmap64(0), right);   // default image 1 on the left
    EXPECT_EQ(e.get_bitmap64(1), right);
    EXPECT_EQ(e.program(0).get_b64BitmapString(true), right);
    EXPECT_EQ(e.program(0).get_b64BitmapString(false), right);
    // The reference is expanded only in slot 0, which now stores the full base64 text; the source
    // slot still says "#1".
    EXPECT_EQ(three.get_b64BitmapString(true), "#1");

    // The current program stays 0: its name, and later changes, belong to slot 0.
    EXPECT_EQ(e.get_current_program(), 0);
    char buffer[32];
    e.get_program_name(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Default");
    e.set_parameter(3, 1.5f);
    EXPECT_EQ(e.program(0).values[3], 1.5f);
    EXPECT_EQ(three.values[3], 0.25f);

    // Applying slot 0 to itself changes nothing.
    const std::string before = e.program(0).get_b64BitmapString(true);
    // Source and destination are the same slot here, so its texts must survive being read and
    // rewritten in one call.
    e.set_program(0);
    EXPECT_EQ(e.program(0).get_b64BitmapString(true), before);
    EXPECT_EQ(e.get_parameter(3), 1.5f);
}

TEST(BitmapChannel, AccessorsReachTheAnalyserOfEachChannel) {
    EngineRig rig;
    auto& e = *rig.effect;
    // Both accessors must lead to one object per channel, so that an image changed through the
    // helper is the one the analyser reads.
    EXPECT_EQ(static_cast<vxfx::IBitmapHelper*>(e.get_imageanalyser(0)), e.get_imagehelper(true));
    EXPECT_EQ(static_cast<vxfx::IBitmapHelper*>(e.get_imageanalyser(1)), e.get_imagehelper(false));
    // An index other than 0 selects the right channel, even one out of range such as 7.
    EXPECT_EQ(e.get_imageanalyser(7), e.get_imageanalyser(1));
    EXPECT_EQ(e.get_imagehelper(true)->get_id(), "L");
    EXPECT_EQ(e.get_imagehelper(false)->get_id(), "R");
}

TEST(BitmapChannel, DefaultImageReferencesAndPaths) {
    EngineRig rig;
    auto& e = *rig.effect;
    e.set_bitmap_path("#1", 1);
    EXPECT_EQ(e.program(0).get_b64BitmapString(false), default_image_text(1));
    EXPECT_EQ(e.get_bitmap64(1), default_image_text(1));
    e.set_bitmap_path("#", 1);    // no digits: image 0
    EXPECT_EQ(e.get_bitmap64(1), default_image_text(0));
    // Three characters with the blank, so this still counts as a reference and gives image 1.
    e.set_bitmap_path("# 1", 0);  // atoi skips blanks
    EXPECT_EQ(e.get_bitmap64(0), default_image_text(1));

    // Four characters and more are a file path; a missing file changes nothing.
    const std::string left = e.get_bitmap64(0);
    for (const char* path : {"#001", "/nonexistent/folder/image.png"}) {
        EXPECT_THROW(e.set_bitmap_path(path, 0), png::std_error) << path;
        EXPECT_EQ(e.get_bitmap64(0), left);
        // Image and slot text are checked separately, as a failed load must leave the two in
        // agreement.
        EXPECT_EQ(e.program(0).get_b64BitmapString(true), left);
    }
    EXPECT_THROW(e.set_bitmap_path(nullptr, 0), std::invalid_argument);
}

TEST(BitmapChannel, Base64TextsRoundTrip) {
    EngineRig rig;
    auto& e = *rig.effect;
    const std::string text = default_image_text(1);
    e.set_bitmap64(0, text.c_str());
    EXPECT_EQ(e.get_bitmap64(0), text);
    EXPECT_EQ(e.program(0).get_b64BitmapString(true), text);
    // Setting the left image leaves the right slot text at the default image 0 loaded at start.
    EXPECT_EQ(e.program(0).get_b64BitmapString(false), default_image_text(0));

    // A text that is no PNG leaves image and slot as they were.
    EXPECT_THROW(e.set_bitmap64(0, "bm90IGEgcG5n"), png::error);
    EXPECT_EQ(e.get_bitmap64(0), text);
    EXPECT_EQ(e.program(0).get_b64BitmapString(true), text);
    EXPECT_THROW(e.set_bitmap64(1, nullptr), std::invalid_argument);
}

// Runs operations by number and checks that image and slot text change together, on the chosen
// channel only.
TEST(BitmapChannel, OperationsByCode) {
    EngineRig rig;
    auto& e = *rig.effect;
    const std::string before = e.get_bitmap64(0);
    float line[80];
    // The samples have to be taken before the operation, which alters the channel's image in
    // place.
    e.get_imageanalyser(0)->read_array_line(line, 80, 0.0f);

    e.do_bitmap_processing(true, 54);   // invert
    const std::string inverted = e.get_bitmap64(0);
    EXPECT_NE(inverted, before);
    EXPECT_EQ(e.program(0).get_b64BitmapString(true), inverted);
    EXPECT_EQ(e.get_bitmap64(1), before);
    float after[80];
    e.get_imageanalyser(0)->read_array_line(after, 80, 0.0f);
    // Inversion mirrors each sample about zero: 0.5 must come back as -0.5, give or take 0.02.
    for (int i = 0; i < 80; ++i) EXPECT_NEAR(after[i], -line[i], 0.02f) << i;

    // Unknown codes change nothing.
    for (int code : {55, -1, 3, 49, 103}) {
        e.do_bitmap_processing(true, code);
        EXPECT_EQ(e.get_bitmap64(0), inverted) << code;
    }
    // Every known code changes the image and stores it, on the right channel here.
    for (int code : {0, 1, 2, 50, 51, 52, 53, 54, 100, 101, 102}) {
        // Reloads image 1 in each round, so that a code is judged on the same image whatever the
        // codes before it did.
        e.set_bitmap_path("#1", 1);
        const std::string start = e.get_bitmap64(1);
        e.do_bitmap_processing(false, code);
        const std::string result = e.get_bitmap64(1);
        EXPECT_EQ(e.program(0).get_b64BitmapString(false), result) << code;
        EXPECT_NE(result, start) << code;
    }
}

}  // namespace
