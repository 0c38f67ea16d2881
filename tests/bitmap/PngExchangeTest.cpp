// Reading PNG data of every colour type, writing 8-bit RGB PNG, the base64 exchange,
// the device image, and the failures with the image each leaves behind.
#include <gtest/gtest.h>

#include <png.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ImageFixture.h"
#include "PngFixture.h"
#include "bitmap/Base64.h"
#include "bitmap/CPngBitmapHelper.h"
#include "bitmap/PngCodec.h"
#include "platform/graphics/DeviceImage.h"
#include "platform/graphics/DeviceImageRef.h"
#include "tests/support/ScratchFolder.h"

namespace {

using namespace tsv::test;
using Rgb = png::rgb_pixel;

// A file that can't be opened gives an empty string, not an error. Binary mode keeps PNG bytes
// from being translated as line ends.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Takes ints so that tables can list values such as 0xab without a narrowing error; a value above
// 255 would keep just its low 8 bits.
std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// The expected list is indexed in step with the pixels read back, so it needs width × height
// entries.
struct ConversionCase {
    const char* name;
    RawPng png;
    std::vector<Rgb> expected;  // row by row
};

// The order matters to one other test: PngWriting takes entry 1, the 2-bit palette with tRNS, by
// its index. Add new cases at the end.
std::vector<ConversionCase> conversion_cases() {
    std::vector<ConversionCase> cases;
    {
        RawPng p{3, 1, PNG_COLOR_TYPE_PALETTE, 8};
        p.palette = bytes({10, 20, 30, 40, 50, 60, 70, 80, 90});
        // Index 2 selects the third palette triple, bytes 6 to 8, which is 70, 80, 90. The indexes
        // are out of order so that a reader returning the palette in sequence fails.
        p.rows = {bytes({2, 0, 1})};
        cases.push_back({"palette 8-bit", p, {Rgb(70, 80, 90), Rgb(10, 20, 30), Rgb(40, 50, 60)}});
    }
    {
        RawPng p{4, 1, PNG_COLOR_TYPE_PALETTE, 2};
        p.palette = bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 250, 251, 252});
        p.trns = bytes({0, 128, 255, 0});  // transparency is dropped, the colours stay
        p.rows = {bytes({0b11100100})};    // indexes 3, 2, 1, 0
        cases.push_back({"palette 2-bit with tRNS", p, {Rgb(250, 251, 252), Rgb(7, 8, 9), Rgb(4, 5, 6), Rgb(1, 2, 3)}});
    }
    {
        RawPng p{2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16};
        // Each pixel is a big-endian grey sample followed by a big-endian alpha. The high byte is
        // kept and the low one dropped: 0x12ff must give 0x12, where rounding to the nearest level
        // would give 0x13.
        p.rows = {bytes({0xab, 0xcd, 0x00, 0x00, 0x12, 0xff, 0x80, 0x00})};  // alpha 0 and 0x8000
        cases.push_back({"grey 16-bit with alpha", p, {Rgb(0xab, 0xab, 0xab), Rgb(0x12, 0x12, 0x12)}});
    }
    {
        RawPng p{8, 1, PNG_COLOR_TYPE_GRAY, 1};
        // The leftmost pixel is in the highest bit, and a set bit widens to 255, not to 1.
        p.rows = {bytes({0b10110001})};
        cases.push_back({"grey 1-bit", p,
                         {grey(255), grey(0), grey(255), grey(255), grey(0), grey(0), grey(0), grey(255)}});
    }
    {
        RawPng p{2, 1, PNG_COLOR_TYPE_GRAY, 4};
        // Two samples share the byte, high nibble first. Widening multiplies by 17 so that the
        // full range is reached: 3 becomes 51 (0x33) and 15 becomes 255.
        p.rows = {bytes({0x3f})};
        cases.push_back({"grey 4-bit", p, {grey(0x33), grey(0xff)}});
    }
    {
        RawPng p{2, 1, PNG_COLOR_TYPE_GRAY, 8};
        // One big-endian 16-bit sample, 9, which marks grey level 9 as transparent. The first
        // pixel has that level and must still come out as 9.
        p.trns = bytes({0, 9});
        p.rows = {bytes({9, 200})};
        cases.push_back({"grey 8-bit with tRNS", p, {grey(9), grey(200)}});
    }
    {
        RawPng p{2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8};
        p.rows = {bytes({200, 100, 50, 0, 1, 2, 3, 77})};  // not composited against any background
        cases.push_back({"RGBA 8-bit", p, {Rgb(200, 100, 50), Rgb(1, 2, 3)}});
    }
    {
        RawPng p{1, 2, PNG_COLOR_TYPE_RGB, 16};
        // The first byte of each pair is the one that survives. The sample 0x00ff therefore
        // becomes 0, although it lies just below the value that stands for level 1.
        p.rows = {bytes({0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc}), bytes({0xff, 0x00, 0x00, 0xff, 0x7f, 0xff})};
        cases.push_back({"RGB 16-bit", p, {Rgb(0x12, 0x56, 0x9a), Rgb(0xff, 0x00, 0x7f)}});
    }
    {
        RawPng p{1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16};
        p.rows = {bytes({0xa0, 0x01, 0xb0, 0x02, 0xc0, 0x03, 0x00, 0x10})};
        cases.push_back({"RGBA 16-bit", p, {Rgb(0xa0, 0xb0, 0xc0)}});
    }
    return cases;
}

TEST(PngReading, ConvertsEveryColourTypeTo8BitRgb) {
    ScratchFolder folder;
    for (const auto& c : conversion_cases()) {
        SCOPED_TRACE(c.name);
        const std::string data = write_png(c.png);
        // From a file and from base64 text alike.
        vxfx::CPngBitmapHelper from_file;
        from_file.load_image(folder.write("fixture.png", data));
        vxfx::CPngBitmapHelper from_text;
        // The two zeros do not set the size of the image: the checks below expect the width and
        // height of the PNG itself.
        from_text.set_image_base64(base64::encode(data), 0, 0);
        for (const auto* helper : {&from_file, &from_text}) {
            // The size is asserted before the pixels are compared, because a larger image would
            // make the loop below index past the end of the expected list.
            ASSERT_EQ(helper->get_width(), c.png.width);
            ASSERT_EQ(helper->get_height(), c.png.height);
            const auto got = pixels_of(helper->image_data());
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].red, c.expected[i].red) << "pixel " << i;
                EXPECT_EQ(got[i].green, c.expected[i].green) << "pixel " << i;
                EXPECT_EQ(got[i].blue, c.expected[i].blue) << "pixel " << i;
            }
        }
    }
}

// Builds a gradient in which each pixel can be told from its neighbours. For 11 × 9 the largest
// red is 10 × 20 + 8 = 208, so nothing wraps, and red alone identifies the position as long as the
// height is at most 20. Larger images wrap at 256.
RawPng rgb_fixture(std::uint32_t width, std::uint32_t height, bool interlaced) {
    RawPng p{width, height, PNG_COLOR_TYPE_RGB, 8, interlaced};
    for (std::uint32_t y = 0; y < height; ++y) {
        std::vector<std::uint8_t> row;
        for (std::uint32_t x = 0; x < width; ++x) {
            row.push_back(static_cast<std::uint8_t>(x * 20 + y));
            row.push_back(static_cast<std::uint8_t>(y * 25));
            row.push_back(static_cast<std::uint8_t>(x * y));
        }
        p.rows.push_back(row);
    }
    return p;
}

// IHDR data is 13 bytes: width and height in four each, then depth, colour type, compression,
// filter and, at offset 12, the interlace method. Data without chunks gives 0xff, which matches
// neither 0 nor 1; a shorter first chunk makes at() throw.
std::uint8_t interlace_byte(const std::string& png) {
    const auto chunks = read_chunks(png);
    return chunks.empty() ? 0xff : static_cast<std::uint8_t>(chunks.front().data.at(12));
}

TEST(PngReading, InterlacedFilesReadLikePlainOnesAndStayInterlaced) {
    const std::string plain = write_png(rgb_fixture(11, 9, false));
    const std::string adam7 = write_png(rgb_fixture(11, 9, true));
    // Checks the fixture first: were it not interlaced, the comparison below would pass without
    // testing anything.
    ASSERT_EQ(interlace_byte(adam7), 1);
    const auto a = vxfx::PngCodec::read_bytes(plain);
    const auto b = vxfx::PngCodec::read_bytes(adam7);
    EXPECT_TRUE(same_pixels(*a, *b));
    // The first index is the row and the second the column, so this is x = 10, y = 8, the last
    // pixel of the image.
    EXPECT_EQ((*b)[8][10].red, 10 * 20 + 8);
    EXPECT_EQ(interlace_byte(vxfx::PngCodec::encode(*a)), 0);
    // The interlace method travels with the image from reading to encoding, so an image read from
    // an Adam7 file is written as Adam7 again.
    EXPECT_EQ(interlace_byte(vxfx::PngCodec::encode(*b)), 1);
    EXPECT_TRUE(same_pixels(*vxfx::PngCodec::read_bytes(vxfx::PngCodec::encode(*b)), *a));
}

TEST(PngWriting, Writes8BitRgbWithOnlyTheCriticalChunks) {
    // Even for an image read from a palette file with transparency.
    const auto palette_case = conversion_cases()[1];
    auto helper = std::make_unique<vxfx::CPngBitmapHelper>();
    helper->set_image_base64(base64::encode(write_png(palette_case.png)), 0, 0);
    unsigned long w = 0, h = 0;
    const std::string png = base64::decode(helper->get_image_base64(w, h));
    const auto chunks = read_chunks(png);
    // The least a valid PNG can have is IHDR, one IDAT and IEND. The assertion also protects
    // front() and back() below from an empty list.
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks.back().type, "IEND");
    // Skips the first and last chunk. A PLTE or tRNS left over from the source file would show up
    // here.
    for (std::size_t i = 1; i + 1 < chunks.size(); ++i) EXPECT_EQ(chunks[i].type, "IDAT");
    const std::string& ihdr = chunks.front().data;
    EXPECT_EQ(ihdr[8], 8);   // bit depth
    EXPECT_EQ(ihdr[9], 2);   // colour type RGB
    EXPECT_EQ(ihdr[12], 0);  // not interlaced
}

TEST(PngWriting, FileRoundTripKeepsEveryPixel) {
    ScratchFolder folder;
    auto helper = holder_with(colourful_image(13, 7));
    const std::string path = folder.file("out.png");
    helper->save_image_to_file(path);
    vxfx::CPngBitmapHelper other;
    other.load_image(path);
    EXPECT_TRUE(same_pixels(other.image_data(), helper->image_data()));
    // Saving again truncates the file.
    auto small = holder_with(colourful_image(2, 2));
    small->save_image_to_file(path);
    // Compares whole files, so bytes left behind by the larger 13 × 7 image would be noticed. This
    // relies on the encoder giving the same bytes for the same image each time.
    EXPECT_EQ(read_file(path), vxfx::PngCodec::encode(small->image_data()));
}

TEST(Base64Exchange, RoundTripReproducesSizeAndPixels) {
    // The sizes cover the default 256 square, a single pixel, and shapes wider than high and
    // higher than wide, so that swapped dimensions are caught.
    for (auto [w, h] : {std::pair{256ul, 256ul}, {1ul, 1ul}, {17ul, 5ul}, {3ul, 40ul}}) {
        auto source = holder_with(colourful_image(w, h));
        unsigned long width = 0, height = 0;
        const std::string text = source->get_image_base64(width, height);
        EXPECT_EQ(width, w);
        EXPECT_EQ(height, h);
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
        const std::size_t png_size = vxfx::PngCodec::encode(source->image_data()).size();
        // Counts the '=' signs at the end: everything after the last character that is not one.
        const std::size_t padding = text.size() - text.find_last_not_of('=') - 1;
        // Base64 turns three bytes into four characters. A 100-byte PNG leaves a remainder of 1
        // and needs two signs; the outer % 3 turns the 3 of an exact multiple into 0.
        EXPECT_EQ(padding, (3 - png_size % 3) % 3) << "PNG of " << png_size << " bytes";
        vxfx::CPngBitmapHelper target;
        target.set_image_base64(text, 0, 0);
        EXPECT_TRUE(same_pixels(target.image_data(), source->image_data()));
        unsigned long w2 = 0, h2 = 0;
        // Encoding the loaded image again must give the identical text, so nothing is lost or
        // added on the way through the holder.
        EXPECT_EQ(target.get_image_base64(w2, h2), text);
    }
}

TEST(Base64Exchange, TextWithLineBreaksAndSpacesStillLoads) {
    auto source = holder_with(colourful_image(9, 9));
    const std::string png = vxfx::PngCodec::encode(source->image_data());
    std::string text = base64::encode(png, true);
    // Offset 10 lies inside the third group of four characters, so the decoder has to skip blanks
    // within a group and not just between lines.
    text.insert(10, "  \t");
    vxfx::CPngBitmapHelper target;
    target.set_image_base64(text, 0, 0);
    EXPECT_TRUE(same_pixels(target.image_data(), source->image_data()));
}

TEST(NewHolder, StartsBlackAt256Square) {
    vxfx::CPngBitmapHelper helper;
    EXPECT_EQ(helper.get_width(), 256u);
    EXPECT_EQ(helper.get_height(), 256u);
    EXPECT_TRUE(helper.has_image());
    EXPECT_FALSE(helper.is_dirty());
    EXPECT_EQ(helper.get_id(), "BitmapHelper");
    // 65536 is 256 × 256, one level per pixel.
    EXPECT_EQ(levels_of(helper.image_data()), std::vector<int>(65536, 0));
    EXPECT_TRUE(is_grey(helper.image_data()));
}

TEST(NewHolder, OperationsWithoutEffectLeaveTheImage) {
    auto helper = holder_with(colourful_image(4, 4));
    // A copy, not a reference: a reference would follow any change in the holder and the
    // comparison would always succeed.
    const vxfx::RgbImage before = helper->image_data();
    float data[4] = {};
    helper->load_image_from_device_bitmap(nullptr);
    helper->convert_to_24bits();
    helper->set_from_float_array(data, 2, 2);
    EXPECT_TRUE(same_pixels(helper->image_data(), before));
    EXPECT_FALSE(helper->is_dirty());
}

TEST(DeviceBitmap, IsAnImageOfTheBitmapOwnedByTheCaller) {
    auto helper = holder_with(make_image(100, 50, [](unsigned long x, unsigned long y) {
        // Red holds x and green holds y, so that the two device pixels checked below reveal
        // swapped axes or swapped channels.
        return Rgb(static_cast<png::byte>(x), static_cast<png::byte>(y), 200);
    }));
    // The caller receives one reference and adopt takes it over without adding another, which is
    // why the count below is 1 and not 2.
    auto image = tsv::platform::DeviceImageRef::adopt(helper->get_device_bitmap());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 100u);
    EXPECT_EQ(image->height(), 50u);
    // Four bytes per pixel: 100 × 4 = 400, with no padding at the end of a row.
    EXPECT_EQ(image->stride(), 400u);
    EXPECT_EQ(image->retain_count(), 1);
    EXPECT_EQ(image->pixel(0, 0), 0xff0000c8u);
    // The layout is alpha, red, green, blue from the high byte down: 99 is 0x63, 49 is 0x31 and
    // 200 is 0xc8, under an opaque alpha of 0xff.
    EXPECT_EQ(image->pixel(99, 49), 0xff6331c8u);
    {
        // Copying the reference retains the image, and leaving the block releases it again.
        auto shared = image;
        EXPECT_EQ(image->retain_count(), 2);
    }
    EXPECT_EQ(image->retain_count(), 1);
}

TEST(DeviceBitmap, RejectsDataThatIsNotAnImage) {
    EXPECT_EQ(tsv::platform::DeviceImage::create_from_png("not a png", 9), nullptr);
    EXPECT_EQ(tsv::platform::DeviceImage::create_from_png(nullptr, 0), nullptr);
    const std::string huge = png_header_only(20000, 2);
    EXPECT_EQ(tsv::platform::DeviceImage::create_from_png(huge.data(), huge.size()), nullptr);
}

TEST(DeviceBitmap, PremultipliesTranslucentPixels) {
    RawPng p{1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8};
    p.rows = {bytes({200, 100, 50, 128})};
    const std::string data = write_png(p);
    auto image = tsv::platform::DeviceImageRef::adopt(tsv::platform::DeviceImage::create_from_png(data.data(), data.size()));
    ASSERT_TRUE(image);
    // Each component is scaled by alpha / 255 with alpha 128 (0x80): 200 gives 100 (0x64), 100
    // gives 50 (0x32) and 50 gives 25 (0x19).
    EXPECT_EQ(image->pixel(0, 0), 0x80643219u);
}

// --- failures ---------------------------------------------------------------------

class FailedRead : public testing::Test {
protected:
    // Runs before each test of the fixture, so every one starts from its own 5 × 4 image.
    void SetUp() override {
        helper = holder_with(colourful_image(5, 4));
        before = helper->image_data();
    }
    // The numbers must match the image made in SetUp. Call this after each failed read: it shows
    // that the holder replaces its image just when reading has succeeded.
    void expect_unchanged() const {
        EXPECT_EQ(helper->get_width(), 5u);
        EXPECT_EQ(helper->get_height(), 4u);
        EXPECT_TRUE(same_pixels(helper->image_data(), before));
    }
    ScratchFolder folder;
    std::unique_ptr<vxfx::CPngBitmapHelper> helper;
    // Held by value, so changes to the helper's image do not reach it.
    vxfx::RgbImage before;
};

TEST_F(FailedRead, MissingFileNamesThePathAndTheReason) {
    const std::string path = folder.file("no-such.png");
    // A try block instead of EXPECT_THROW, because the message is checked too. FAIL returns from
    // the test and does not throw, so the handler can't swallow it.
    try {
        helper->load_image(path);
        FAIL() << "no exception";
    } catch (const png::std_error& e) {
        EXPECT_EQ(std::string(e.what()), path + ": " + std::strerror(ENOENT));
    }
    expect_unchanged();
}

TEST_F(FailedRead, UnreadableFilesRaisePngErrors) {
    const std::string good = write_png(rgb_fixture(6, 6, false));
    // The signature and IHDR chunk take 8 + 25 = 33 bytes, so a cut at 40 falls inside the header
    // of the next chunk. Dropping 20 bytes removes the 12 of IEND, the CRC of the image data and
    // its last 4 bytes.
    const struct {
        const char* name;
        std::string data;
    } cases[] = {
        {"text file", "this is not an image"},
        {"empty file", ""},
        {"cut after the header", good.substr(0, 40)},
        {"cut inside the image data", good.substr(0, good.size() - 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.write("bad.png", c.data);
        EXPECT_THROW(helper->load_image(path), png::error);
        expect_unchanged();
    }
}

TEST_F(FailedRead, UndecodableBase64KeepsThePreviousImage) {
    const std::string good = write_png(rgb_fixture(6, 6, false));
    // Covers text that decodes to nothing useful, sound base64 of something that is no PNG, and
    // truncated PNG data. The last case cuts the text itself: 30 characters carry at most 22
    // bytes, which end within IHDR.
    const std::string cases[] = {
        "",
        "!!!! not base64 at all ....",
        base64::encode("plain bytes, no PNG"),
        base64::encode(good.substr(0, 40)),
        base64::encode(good.substr(0, good.size() - 20)),
        base64::encode(good).substr(0, 30),
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(helper->set_image_base64(text, 0, 0), png::error);
        expect_unchanged();
    }
    // The held image still encodes.
    unsigned long w = 0, h = 0;
    EXPECT_FALSE(helper->get_image_base64(w, h).empty());
}

TEST_F(FailedRead, OversizedHeadersAreRejectedBeforeReading) {
    // The first two exceed the longest accepted side, 16384, by one. 8193 × 8193 stays below it on
    // both sides, so a check of the sides alone would let it through.
    const struct {
        std::uint32_t width, height;
    } too_large[] = {{16385, 1}, {1, 16385}, {8193, 8193}, {16384, 16384}, {1000000, 1000000}};
    for (const auto& c : too_large) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const std::string data = png_header_only(c.width, c.height);
        try {
            helper->set_image_base64(base64::encode(data), 0, 0);
            // Unlike FAIL this does not leave the test, so the remaining sizes are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const png::error& e) {
            // The image data behind the header is junk and would raise an error as well. The
            // wording shows that it was the size that was refused.
            EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
        }
        EXPECT_THROW(helper->load_image(folder.write("big.png", data)), png::error);
        expect_unchanged();
    }
}

TEST(PngLimits, ImagesAtTheLimitStillLoad) {
    RawPng p{16384, 1, PNG_COLOR_TYPE_GRAY, 8};
    // One byte per pixel. The row must be as long as the width says, since write_png hands libpng
    // a bare pointer.
    p.rows = {std::vector<std::uint8_t>(16384, 77)};
    vxfx::CPngBitmapHelper helper;
    helper.set_image_base64(base64::encode(write_png(p)), 0, 0);
    EXPECT_EQ(helper.get_width(), 16384u);
    EXPECT_EQ(helper.get_height(), 1u);
    EXPECT_EQ(helper.image_data()[0][16383].red, 77);
}

TEST(PngFailures, EmptyImageCannotBeEncoded) {
    ScratchFolder folder;
    auto helper = holder_with(std::make_unique<vxfx::RgbImage>(0, 0));
    // Arbitrary non-zero values, to show that a failed call leaves its output arguments alone.
    unsigned long w = 11, h = 12;
    EXPECT_THROW(helper->get_image_base64(w, h), png::error);
    EXPECT_EQ(w, 11u);
    EXPECT_EQ(h, 12u);
    EXPECT_THROW(helper->get_device_bitmap(), png::error);
    // An existing file is not truncated by a save that cannot encode.
    const std::string path = folder.write("keep.png", "old contents");
    // Encoding has to come before the file is opened for writing; in the other order the old
    // contents would already be gone when the error is raised.
    EXPECT_THROW(helper->save_image_to_file(path), png::error);
    EXPECT_EQ(read_file(path), "old contents");
}

TEST(PngFailures, SaveIntoAMissingFolderNamesThePath) {
    ScratchFolder folder;
    vxfx::CPngBitmapHelper helper;
    // The folder "missing" is not created here, and saving is expected to fail rather than create
    // it.
    const std::string path = folder.file("missing/out.png");
    try {
        helper.save_image_to_file(path);
        FAIL() << "no exception";
    } catch (const png::std_error& e) {
        EXPECT_EQ(std::string(e.what()), path + ": " + std::strerror(ENOENT));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
