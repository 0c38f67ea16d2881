// What a bank may hold, on both sides: an export refuses what an import would refuse
// (before the old file is touched), an import refuses bitmap texts that are paths or
// longer than any bitmap, and every bitmap within the size limits fits a bank.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "EffectRig.h"
#include "bitmap/CPngBitmapHelper.h"
#include "bitmap/PngCodec.h"
#include "presets/PresetException.h"
#include "tests/support/ScratchFolder.h"

namespace {

using tsv::test::ScratchFolder;

std::string detail_of_failure(const std::function<void()>& action, const char* message) {
    try {
        action();
    } catch (const vx::PresetException& e) {
        EXPECT_EQ(std::string(e.what()), message);
        return e.get_detail();
    }
    ADD_FAILURE() << "no PresetException";
    return {};
}

// A text of base64 characters one longer than the longest bitmap text allowed.
std::string overlong_text() { return std::string(vxfx::PngCodec::max_text_length() + 1, 'A'); }

TEST(BankLimits, ExportRefusesWhatAnImportWouldRefuseAndKeepsTheOldFile) {
    const struct {
        const char* what;
        int slot;
        bool left;
        std::string text;
        const char* reason;
    } cases[] = {
        {"a file name as bitmap text", 5, false, "ab", "right bitmap of slot 5 is neither"},
        {"a one-letter name", 0, true, "x", "left bitmap of slot 0 is neither"},
        {"a text longer than any bitmap", 3, true, overlong_text(), "left bitmap of slot 3 is longer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        const std::string path = folder.file("bank.xml");
        auto effect = tsv::test::make_effect();
        effect->export_to_xml(path, true);
        const std::string good = tsv::test::read_file(path);
        effect->program(c.slot).set_b64BitmapString(c.left, c.text);

        const std::string detail = detail_of_failure([&] { effect->export_to_xml(path, true); }, "Save failed");
        EXPECT_NE(detail.find(c.reason), std::string::npos) << detail;
        EXPECT_EQ(tsv::test::read_file(path), good);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.file("")), {}), 1);
    }
}

TEST(BankLimits, ImportRefusesPathsAndOverlongBitmapTextsBeforeAnySlotChanges) {
    ScratchFolder folder;
    // A PNG by the name a short text would open, relative to the current folder.
    vxfx::CPngBitmapHelper png;
    png.save_image_to_file(folder.file("ab"));
    const std::string previous = std::filesystem::current_path();
    ASSERT_EQ(::chdir(folder.file("").c_str()), 0);

    const struct {
        const char* what;
        int preset;
        const char* id;
        std::string text;
        const char* reason;
    } cases[] = {
        {"a file name in the first preset", 0, "Bitmap L", "ab", "left bitmap of preset 0 is neither"},
        {"a file name in a later preset", 7, "Bitmap R", "ab", "right bitmap of preset 7 is neither"},
        {"a text longer than any bitmap", 2, "Bitmap L", overlong_text(), "left bitmap of preset 2 is longer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto source = tsv::test::make_effect();
        source->export_to_xml(folder.file("bank.xml"), true);
        std::string text = tsv::test::read_file(folder.file("bank.xml"));
        // Replace the bitmap text of the one preset.
        std::size_t at = 0;
        for (int i = 0; i <= c.preset; ++i) at = text.find("<Preset ", at + 1);
        at = text.find(std::string("id=\"") + c.id + "\" base64=\"", at);
        ASSERT_NE(at, std::string::npos);
        at = text.find("base64=\"", at) + 8;
        text.replace(at, text.find('"', at) - at, c.text);
        tsv::test::write_file(folder.file("bad.xml"), text);

        auto effect = tsv::test::make_effect();
        effect->program(1).set_name("Kept");
        const auto before = tsv::test::effect_state(*effect);
        const std::string detail =
            detail_of_failure([&] { effect->import_from_xml(folder.file("bad.xml")); }, "Load failed");
        EXPECT_NE(detail.find(c.reason), std::string::npos) << detail;
        EXPECT_EQ(detail.rfind(folder.file("bad.xml"), 0), 0u) << "names the bank: " << detail;
        EXPECT_TRUE(tsv::test::effect_state(*effect) == before);
    }
    ASSERT_EQ(::chdir(previous.c_str()), 0);
}

TEST(BankLimits, AnOverlongBitmapTextIsRefusedWhereverItComesIn) {
    // A readable PNG followed by padding that base64 decoding reads past the image: the
    // slot would keep the whole text, more than a bank can hold 32 times.
    auto effect = tsv::test::make_effect();
    std::string text = tsv::test::bitmap_text(1);
    text.append(vxfx::PngCodec::max_text_length() + 1 - text.size(), 'A');
    const auto before = tsv::test::effect_state(*effect);
    EXPECT_THROW(effect->set_bitmap64(0, text.c_str()), png::error);
    effect->program(4).set_b64BitmapString(false, text);
    EXPECT_THROW(effect->set_program(4), png::error);
    effect->program(4).set_b64BitmapString(false, "#0");
    EXPECT_TRUE(tsv::test::effect_state(*effect) == before);
}

TEST(BankLimits, TheLargestBitmapsEncodeWithinTheBoundThatBanksAllowFor) {
    // Noise of independent components does not compress: the widest, the tallest and a square image of the most
    // pixels allowed, each as the effect writes it.
    const std::uint64_t most = vxfx::PngCodec::max_pixels;
    const std::uint64_t side = vxfx::PngCodec::max_side;
    const struct {
        std::uint64_t width, height;
    } shapes[] = {{side, most / side}, {most / side, side}, {1414, 1414}};
    for (const auto& s : shapes) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        auto image = std::make_unique<vxfx::RgbImage>(s.width, s.height);
        std::uint32_t seed = 7;
        for (std::uint64_t y = 0; y < s.height; ++y)
            for (auto& p : (*image)[y]) {
                seed = seed * 1664525u + 1013904223u;
                p = png::rgb_pixel(seed >> 24, seed >> 16, seed >> 8);
            }
        vxfx::CPngBitmapHelper helper;
        helper.set_image(std::move(image));
        unsigned long w = 0, h = 0;
        const std::string text = helper.get_image_base64(w, h);
        EXPECT_LE(text.size(), vxfx::PngCodec::max_text_length());
        EXPECT_GT(text.size(), vxfx::PngCodec::max_text_length() * 9 / 10) << "the bound is close";
    }
    // One pixel more is not read.
    vxfx::CPngBitmapHelper helper;
    auto bigger = std::make_unique<vxfx::RgbImage>(1415, 1415);
    helper.set_image(std::move(bigger));
    unsigned long w = 0, h = 0;
    const std::string text = helper.get_image_base64(w, h);
    vxfx::CPngBitmapHelper reader;
    EXPECT_THROW(reader.set_image_base64(text, 0, 0), png::error);
}

}  // namespace
