// The bitmap analyser: forwarding, the rebuild after image changes, the loop values,
// the choice of line, and the lock between the audio thread's reads and rebuilds.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "ImageFixture.h"
#include "bitmap/Base64.h"
#include "bitmap/CBitmapArrayAnalyser.h"
#include "bitmap/CPngBitmapHelper.h"
#include "bitmap/PngCodec.h"
#include "platform/graphics/DeviceImage.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ScratchFolder.h"

namespace {

using namespace tsv::test;

// An image whose every column holds different values: pixel (x, y) has red x and
// green y, so the grey array tells columns and rows apart.
std::unique_ptr<vxfx::RgbImage> coordinate_image(unsigned long width, unsigned long height) {
    // The images in these tests are at most 256 pixels each way, so red and green hold x and y
    // without wrapping; only the blue mix can exceed a byte and be cut.
    return make_image(width, height, [](unsigned long x, unsigned long y) {
        return png::rgb_pixel(static_cast<png::byte>(x), static_cast<png::byte>(y), static_cast<png::byte>((x * 3) ^ y));
    });
}

// Goes through a real PNG encoding, so the analyser decodes the image as it would any other base64
// text.
std::string base64_of(std::unique_ptr<vxfx::RgbImage> image) { return base64::encode(vxfx::PngCodec::encode(*image)); }

// Holds one analyser and a reference copy of its image as grey values. A test calls load first,
// changes settings or the image, and compares what read returns with column_values, which takes
// its numbers from the copy made at load time.
class AnalyserFixture : public testing::Test {
protected:
    // Setting the image through the analyser also rebuilds its grey array. The copy in grey is
    // taken afterwards and stays as it is when the test changes the image later, so it serves as
    // the "before" state.
    void load(unsigned long width, unsigned long height) {
        analyser.set_image_base64(base64_of(coordinate_image(width, height)), 0, 0);
        // The fixed seed is for the cases that randomize the image. The cast is to a reference, so
        // a helper of another type would throw std::bad_cast here.
        dynamic_cast<vxfx::CPngBitmapHelper&>(analyser.image_helper()).seed_random(1u);
        grey.assign(width * height, 0.0f);
        analyser.fill_float_array(grey.data(), grey.size());
        this->height = height;
    }
    // The values of column `column` from row `row` on, as the grey array holds them.
    std::vector<float> column_values(long column, long row, long count) const {
        // The values are stored column after column: in a 256 × 256 image, column 64 starts at 64
        // * 256 = 16384. Nothing is checked, so row + count must not exceed the height, or the
        // values run on into the next column.
        return std::vector<float>(grey.begin() + column * height + row, grey.begin() + column * height + row + count);
    }
    // The buffer is filled with the sentinel first, so entries that read_array_line leaves alone
    // can be told from those it writes.
    std::vector<float> read(unsigned long count, float position) {
        std::vector<float> out(count, sentinel);
        analyser.read_array_line(out.data(), count, position);
        return out;
    }

    // Lies well away from the grey values, where black is -1 and white is +1.
    static constexpr float sentinel = 42.0f;
    vxfx::CBitmapArrayAnalyser analyser{"L", std::make_unique<vxfx::CPngBitmapHelper>()};
    std::vector<float> grey;
    unsigned long height = 0;
};

// Before any image is set, the helper already reports a width of 256 while the grey array is still
// 0 wide: the array comes only with the first rebuild. A null helper is refused at construction.
TEST_F(AnalyserFixture, FreshAnalyser) {
    EXPECT_EQ(analyser.get_id(), "L");
    EXPECT_EQ(vxfx::CBitmapArrayAnalyser("R", std::make_unique<vxfx::CPngBitmapHelper>()).get_id(), "R");
    EXPECT_EQ(analyser.get_loop_start(), 0.0f);
    EXPECT_EQ(analyser.get_loop_end(), 1.0f);
    EXPECT_EQ(analyser.get_loop_index(), 0.0f);
    EXPECT_EQ(analyser.get_loop_y_offset(), 0.0f);
    EXPECT_EQ(analyser.get_bitmap_analysis(), 0.0f);
    EXPECT_EQ(analyser.get_width(), 256u);
    EXPECT_EQ(analyser.get_grey_width(), 0);
    EXPECT_EQ(read(80, -1.0f), std::vector<float>(80, sentinel)) << "no grey array before the first rebuild";
    EXPECT_THROW(vxfx::CBitmapArrayAnalyser("L", nullptr), std::invalid_argument);
}

// The setters neither clamp nor reject: values outside 0 to 1 and even infinity come back
// unchanged, so limits have to be applied when a line is read. NaN is not in the list because it
// never equals itself and EXPECT_EQ would fail.
TEST_F(AnalyserFixture, SettersStoreAnyValue) {
    const float values[] = {-3.5f, 0.0f, 1.0f, 7.25f, std::numeric_limits<float>::infinity()};
    for (float v : values) {
        analyser.set_loop_start(v);
        analyser.set_loop_end(v);
        analyser.set_loop_index(v);
        analyser.set_loop_y_offset(v);
        analyser.set_bitmap_analysis(v);
        EXPECT_EQ(analyser.get_loop_start(), v);
        EXPECT_EQ(analyser.get_loop_end(), v);
        EXPECT_EQ(analyser.get_loop_index(), v);
        EXPECT_EQ(analyser.get_loop_y_offset(), v);
        EXPECT_EQ(analyser.get_bitmap_analysis(), v);
    }
}

// One setting of the analyser and the line it should give. position is the argument of the read,
// the other floats are stored settings, and copied is how many values are written before the rest
// of the buffer is left alone.
struct LineCase {
    const char* name;
    unsigned long width, height;
    float loop_start, loop_end, loop_index, y_offset, analysis;
    float position;
    long column, row, copied;  // the expected line
};

TEST_F(AnalyserFixture, ReadsTheLineTheLoopRegionSelects) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const LineCase cases[] = {
        {"loop index picks the column", 256, 256, 0, 1, 0.5f, 0, 0, -1.0f, 128, 0, 80},
        {"start of the image", 256, 256, 0, 1, 0.0f, 0, 0, -1.0f, 0, 0, 80},
        {"in-range position overrides the index", 256, 256, 0, 1, 0.9f, 0, 0, 0.25f, 64, 0, 80},
        {"position 0 is in range", 256, 256, 0, 1, 0.9f, 0, 0, 0.0f, 0, 0, 80},
        {"position above 1 falls back to the index", 256, 256, 0, 1, 0.75f, 0, 0, 1.5f, 192, 0, 80},
        {"loop region inside the width", 200, 100, 0.25f, 0.75f, 0.5f, 0, 0, -1.0f, 100, 0, 80},
        {"loop region start", 200, 100, 0.25f, 0.75f, 0.0f, 0, 0, -1.0f, 50, 0, 80},
        {"reversed loop region", 200, 100, 0.75f, 0.25f, 0.5f, 0, 0, -1.0f, 100, 0, 80},
        {"row offset", 256, 256, 0, 1, 0.0f, 0.5f, 0, -1.0f, 0, 128, 80},
        {"row offset near the bottom copies what is left", 256, 256, 0, 1, 0.0f, 0.9f, 0, -1.0f, 0, 230, 26},
        {"analysis type drops the row offset", 256, 256, 0, 1, 0.0f, 0.5f, 1.0f, -1.0f, 0, 0, 80},
        {"analysis type of exactly 0.5", 256, 256, 0, 1, 0.0f, 0.5f, 0.5f, -1.0f, 0, 0, 80},
        {"analysis not a number", 256, 256, 0, 1, 0.0f, 0.5f, nan, -1.0f, 0, 0, 80},
        {"short image", 256, 64, 0, 1, 0.0f, 0, 0, -1.0f, 0, 0, 64},
        {"column past the end reads the last", 256, 256, 0, 1, 1.0f, 0, 0, -1.0f, 255, 0, 80},
        {"loop end beyond the image", 256, 256, 0, 2.0f, 0.75f, 0, 0, -1.0f, 255, 0, 80},
        {"negative loop start reads the first", 256, 256, -1.0f, 0.0f, 0.0f, 0, 0, -1.0f, 0, 0, 80},
        {"loop index not a number", 256, 256, 0, 1, nan, 0, 0, -1.0f, 0, 0, 80},
        {"negative row offset reads from the top", 256, 256, 0, 1, 0.0f, -0.5f, 0, -1.0f, 0, 0, 80},
    };
    // The analyser is shared by all cases, so each one loads its image and sets every loop value
    // again; otherwise settings would carry over from the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.width, c.height);
        analyser.set_loop_start(c.loop_start);
        analyser.set_loop_end(c.loop_end);
        analyser.set_loop_index(c.loop_index);
        analyser.set_loop_y_offset(c.y_offset);
        analyser.set_bitmap_analysis(c.analysis);
        const auto line = read(80, c.position);
        auto expected = column_values(c.column, c.row, c.copied);
        // Padding with the sentinel makes the comparison cover the tail too. The 64-row image must
        // give 64 values and 16 untouched entries.
        expected.resize(80, sentinel);
        EXPECT_EQ(line, expected);
    }
}

// With 16 rows, an offset of 1.0 means row 16, one past the last. Such a read must leave the whole
// buffer alone rather than clamp to the last row, unlike a column past the end.
TEST_F(AnalyserFixture, RowOffsetAtOrBelowTheBottomCopiesNothing) {
    load(16, 16);
    for (float offset : {1.0f, 1.5f, 100.0f}) {
        analyser.set_loop_y_offset(offset);
        EXPECT_EQ(read(8, -1.0f), std::vector<float>(8, sentinel)) << offset;
    }
    // With a valid offset again, a read of zero values must also work; the data pointer of an
    // empty vector may be null.
    analyser.set_loop_y_offset(0.0f);
    EXPECT_EQ(read(0, -1.0f), std::vector<float>());
}

// Each change is made through the IBitmapHelper interface. Afterwards both the size of the grey
// array and the lines read from it must match the new image, which shows that the operation
// forwarded the call and rebuilt the array.
TEST_F(AnalyserFixture, ImageChangesRebuildTheGreyArray) {
    ScratchFolder folder;
    const std::string file = folder.file("image.png");
    // 30 × 20, unlike the 24 × 40 image each case starts from, so loading the file has to change
    // the size as well.
    vxfx::PngCodec::write_file(*coordinate_image(30, 20), file);
    const struct {
        const char* name;
        std::function<void(vxfx::IBitmapHelper&)> change;
    } cases[] = {
        {"load_image(path)", [&](auto& a) { a.load_image(file); }},
        {"set_image_base64", [](auto& a) { a.set_image_base64(base64_of(coordinate_image(9, 33)), 0, 0); }},
        {"rotate_90deg", [](auto& a) { a.rotate_90deg(true); }},
        {"normalize", [](auto& a) { a.normalize(false); }},
        {"normalize columns", [](auto& a) { a.normalize(true); }},
        {"column_differences", [](auto& a) { a.column_differences(true); }},
        {"invert", [](auto& a) { a.invert(); }},
        {"flip rows", [](auto& a) { a.flip(true); }},
        {"flip columns", [](auto& a) { a.flip(false); }},
        {"randomize", [](auto& a) { a.randomize(1.0); }},
        {"rand_mandelbrot", [](auto& a) { a.rand_mandelbrot(0.0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh image for each case keeps the operations from adding up.
        load(24, 40);
        c.change(analyser);
        // Asked for after the change, since loading and rotating alter the size; the rotation
        // turns 24 × 40 into 40 × 24.
        const unsigned long w = analyser.get_width(), h = analyser.get_height();
        EXPECT_EQ(analyser.get_grey_width(), static_cast<std::int32_t>(w));
        EXPECT_EQ(analyser.get_grey_height(), static_cast<std::int32_t>(h));
        std::vector<float> now(w * h);
        analyser.fill_float_array(now.data(), now.size());
        // Without this, an operation that did nothing would pass, because the old grey array would
        // still match the image.
        EXPECT_NE(now, grey) << "the operation changed nothing to look at";
        for (float p : {0.0f, 0.5f, 0.99f}) {
            // The first, middle and last columns are sampled: for a width of 24 these are 0, 12
            // and 23. Images with fewer than 80 rows leave the rest of the buffer at the sentinel.
            const long column = static_cast<long>(static_cast<float>(w) * p);
            std::vector<float> expected(now.begin() + column * h, now.begin() + column * h + std::min(h, 80ul));
            expected.resize(80, sentinel);
            EXPECT_EQ(read(80, p), expected) << p;
        }
    }
}

TEST(AnalyserRebuild, OperationsWithoutEffectStillRebuild) {
    // The holder ignores these; the analyser rebuilds anyway, which shows on a fresh
    // analyser that has no grey array yet.
    const std::function<void(vxfx::CBitmapArrayAnalyser&)> changes[] = {
        [](auto& a) { a.convert_to_24bits(); },
        [](auto& a) { a.load_image_from_device_bitmap(nullptr); },
        [](auto& a) { a.set_from_float_array(nullptr, 0, 0); },
    };
    // Each operation gets its own analyser, because the rebuild shows only as the step from width
    // 0 to 256.
    for (const auto& change : changes) {
        vxfx::CBitmapArrayAnalyser analyser("R", std::make_unique<vxfx::CPngBitmapHelper>());
        ASSERT_EQ(analyser.get_grey_width(), 0);
        change(analyser);
        EXPECT_EQ(analyser.get_grey_width(), 256);
        EXPECT_EQ(analyser.get_grey_height(), 256);
        std::vector<float> out(4, 42.0f);
        analyser.read_array_line(out.data(), out.size(), 0.5f);
        // The starting image reads as black, -1. The buffer began at 42, so these values were
        // really written.
        EXPECT_EQ(out, std::vector<float>(4, -1.0f));
    }
}

// The image is changed directly in the helper so that it differs from the grey array. If one of
// the queries rebuilt the array, the line read afterwards would show the inverted image.
TEST_F(AnalyserFixture, QueriesLeaveTheGreyArrayAlone) {
    load(8, 8);
    analyser.image_helper().invert();  // behind the analyser's back: no rebuild
    ScratchFolder folder;
    unsigned long w = 0, h = 0;
    analyser.get_image_base64(w, h);
    analyser.save_image_to_file(folder.file("x.png"));
    auto device = analyser.get_device_bitmap();
    // The test releases the device image it was handed, as nothing else here does.
    tsv::platform::DeviceImage::from_handle(device)->release();
    std::vector<float> out(64);
    // This reads the current image, not the stored grey array, so out holds the inverted values
    // while read still gives the old ones.
    analyser.fill_float_array(out.data(), out.size());
    EXPECT_TRUE(analyser.has_image());
    EXPECT_TRUE(analyser.is_dirty());
    EXPECT_EQ(analyser.get_width(), 8u);
    EXPECT_EQ(read(8, 0.0f), column_values(0, 0, 8)) << "still the array of the image before the inversion";
    // An explicit rebuild brings the two together. The image has 8 rows, so the first 8 entries of
    // out are column 0.
    analyser.fill_grey_array();
    EXPECT_EQ(read(8, 0.0f), std::vector<float>(out.begin(), out.begin() + 8));
}

// Two kinds of failure are tried: a file that does not exist and text that does not decode to a
// PNG. In both, the exception must reach the caller with the old image and its grey array still in
// place, so reading can go on after a failed load.
TEST_F(AnalyserFixture, FailedImageOperationsKeepTheGreyArray) {
    load(12, 10);
    const auto before = read(10, 0.5f);
    ScratchFolder folder;
    EXPECT_THROW(analyser.load_image(folder.file("missing.png")), png::std_error);
    EXPECT_THROW(analyser.set_image_base64("garbage", 0, 0), png::error);
    EXPECT_EQ(analyser.get_grey_width(), 12);
    EXPECT_EQ(analyser.get_grey_height(), 10);
    EXPECT_EQ(read(10, 0.5f), before);
    EXPECT_EQ(analyser.get_width(), 12u);
}

// Unlike a failed file load, a default image that cannot be found does not throw. The grey array
// becomes 0 × 0, and a read then leaves the buffer untouched instead of repeating the old line.
TEST_F(AnalyserFixture, MissingDefaultImageLeavesAnEmptyGreyArray) {
    load(12, 10);
    analyser.load_image(nullptr, 987654);
    EXPECT_EQ(analyser.get_grey_width(), 0);
    EXPECT_EQ(analyser.get_grey_height(), 0);
    EXPECT_EQ(read(10, 0.5f), std::vector<float>(10, sentinel));
}

TEST_F(AnalyserFixture, ReadingAllocatesNothing) {
    load(256, 256);
    // The buffer is allocated before the counter exists, and read_array_line is called directly
    // because the fixture's read creates a vector on each call.
    std::vector<float> out(80);
    analyser.set_loop_index(0.3f);
    tsv::test::AllocationCounter counter;
    // Odd rounds pass -1 and use the loop index, even rounds pass a position of 0.7, so both ways
    // of choosing the column are covered.
    for (int i = 0; i < 100; ++i) analyser.read_array_line(out.data(), out.size(), i % 2 ? -1.0f : 0.7f);
    EXPECT_EQ(counter.count(), 0u);
}

TEST(AnalyserThreads, ReadsSeeEitherTheWholeOldOrTheWholeNewImage) {
    // A 64 × 32 black image and a 256 × 256 white one, swapped while the "audio
    // thread" reads lines: every line is all −1 over 32 rows (tail untouched), or all
    // +1 over 80 rows. A torn read would mix sizes or values.
    vxfx::CBitmapArrayAnalyser analyser("L", std::make_unique<vxfx::CPngBitmapHelper>());
    // The two images differ in height as well as colour, so a read that mixed the size of one with
    // the values of the other matches neither pattern.
    const std::string black = base64_of(std::make_unique<vxfx::RgbImage>(64, 32));
    const std::string white = base64_of(make_image(256, 256, [](auto, auto) { return grey(255); }));
    // Set before the reader starts, so that its first read already finds a grey array.
    analyser.set_image_base64(black, 0, 0);

    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, saw_black{0}, saw_white{0};
    // The test takes no lock of its own around the analyser; keeping reads and rebuilds apart is
    // left to the analyser. The counters are atomic because the main thread looks at them while
    // the reader runs.
    std::thread reader([&] {
        std::vector<float> out(80);
        unsigned step = 0;
        while (!done.load()) {
            // Refilled before each read. After a white line, a black one writes only 32 values,
            // and the leftover +1 entries would otherwise be counted as torn.
            std::fill(out.begin(), out.end(), 9.0f);
            // Sweeps the index from 0 to 0.99 and starts over, so reads fall on columns across the
            // whole image.
            analyser.set_loop_index(static_cast<float>(step++ % 100) / 100.0f);
            analyser.read_array_line(out.data(), out.size(), -1.0f);
            const bool is_black = std::all_of(out.begin(), out.begin() + 32, [](float v) { return v == -1.0f; }) &&
                                  std::all_of(out.begin() + 32, out.end(), [](float v) { return v == 9.0f; });
            const bool is_white = std::all_of(out.begin(), out.end(), [](float v) { return v == 1.0f; });
            if (is_black) ++saw_black;
            else if (is_white) ++saw_white;
            else ++torn;
        }
    });
    // At least 300 swaps, and on until the reader has seen both images.
    for (int i = 0; i < 300 || ((saw_black.load() == 0 || saw_white.load() == 0) && torn.load() == 0); ++i)
        analyser.set_image_base64(i % 2 ? black : white, 0, 0);
    // The loop above also ends, after its 300 swaps, once a torn read is seen, so a failure is
    // reported instead of waiting on. The flag must be set before join, or the reader would never
    // leave its loop.
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

}  // namespace
