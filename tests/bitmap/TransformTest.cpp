// The filters and transforms: invert, the one-directional mirrors, the transpose, the
// contrast stretch and the differences carried down and across the columns.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ImageFixture.h"
#include "bitmap/CPngBitmapHelper.h"

namespace {

using namespace tsv::test;

// Levels are listed row by row, so the pixel at x, y is entry y × width + x. The list needs width
// × height values from 0 to 255.
std::unique_ptr<vxfx::CPngBitmapHelper> grey_holder(unsigned long width, unsigned long height,
                                                    const std::vector<int>& levels) {
    return holder_with(make_image(width, height, [&](unsigned long x, unsigned long y) {
        return grey(static_cast<std::uint8_t>(levels[y * width + x]));
    }));
}

TEST(Invert, ComplementsEveryComponent) {
    auto helper = holder_with(colourful_image(6, 5));
    const vxfx::RgbImage original = helper->image_data();
    helper->invert();
    EXPECT_TRUE(helper->is_dirty());
    EXPECT_EQ(helper->image_data()[2][3].red, 255 - original[2][3].red);
    EXPECT_EQ(helper->image_data()[2][3].green, 255 - original[2][3].green);
    EXPECT_EQ(helper->image_data()[2][3].blue, 255 - original[2][3].blue);
    // Inverting twice gives 255 - (255 - v) = v, so the original must come back exactly.
    helper->invert();
    EXPECT_TRUE(same_pixels(helper->image_data(), original));

    vxfx::CPngBitmapHelper black;
    black.invert();
    EXPECT_EQ(levels_of(black.image_data()), std::vector<int>(65536, 255));
    EXPECT_TRUE(is_grey(black.image_data()));
}

TEST(Flip, MirrorsTheFarHalfOntoTheNearHalf) {
    const int a = 10, b = 20, c = 30, d = 40;
    // The far half overwrites the near one and stays as it is, so this is no swap and the near
    // values are lost. In a column of four, rows 3 and 2 are copied to rows 0 and 1: 10, 20, 30,
    // 40 becomes 40, 30, 30, 40. With an odd count the middle one keeps its value.
    const struct {
        const char* name;
        bool rows;
        unsigned long width, height;
        std::vector<int> before, after;
    } cases[] = {
        {"column of four", true, 1, 4, {a, b, c, d}, {d, c, c, d}},
        {"column of three", true, 1, 3, {a, b, c}, {c, b, c}},
        {"row of four", false, 4, 1, {a, b, c, d}, {d, c, c, d}},
        {"row of three", false, 3, 1, {a, b, c}, {c, b, c}},
        {"rows leave the columns alone", true, 2, 2, {a, b, c, d}, {c, d, c, d}},
        {"columns leave the rows alone", false, 2, 2, {a, b, c, d}, {b, b, d, d}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        auto helper = grey_holder(t.width, t.height, t.before);
        helper->flip(t.rows);
        EXPECT_EQ(levels_of(helper->image_data()), t.after);
        EXPECT_TRUE(helper->is_dirty());
    }
}

TEST(Rotate, TransposesAboutTheLeadingDiagonal) {
    auto helper = holder_with(colourful_image(3, 2));
    const vxfx::RgbImage original = helper->image_data();
    helper->rotate_90deg(true);
    ASSERT_EQ(helper->get_width(), 2u);
    ASSERT_EQ(helper->get_height(), 3u);
    for (unsigned long x = 0; x < 3; ++x)
        for (unsigned long y = 0; y < 2; ++y) {
            // Images are indexed row first, so the new row x, column y holds the old row y, column
            // x. No side is mirrored, as a true quarter turn would do.
            EXPECT_EQ(helper->image_data()[x][y].red, original[y][x].red) << x << "," << y;
            EXPECT_EQ(helper->image_data()[x][y].blue, original[y][x].blue) << x << "," << y;
        }
    // The transpose is the one operation in this suite that is expected to leave the flag alone.
    EXPECT_FALSE(helper->is_dirty());
    // The other argument undoes the first call, so both values give the same transpose, which is
    // its own inverse.
    helper->rotate_90deg(false);
    EXPECT_TRUE(same_pixels(helper->image_data(), original));

    auto empty = holder_with(std::make_unique<vxfx::RgbImage>(0, 0));
    empty->rotate_90deg(true);
    EXPECT_EQ(empty->get_width(), 0u);
}

TEST(Normalize, StretchesTheWholeImage) {
    // The range 51 to 204 is 153 wide, so levels are scaled by 255 / 153 = 5 / 3. 100 gives 49 × 5
    // / 3 = 81.67, cut to 81, and 150 gives 99 × 5 / 3 = 165.
    auto helper = grey_holder(4, 1, {51, 100, 204, 150});
    helper->normalize(false);
    // 204 gives the single-precision quotient 254.99998, truncated.
    EXPECT_EQ(levels_of(helper->image_data()), (std::vector<int>{0, 81, 254, 165}));
    EXPECT_TRUE(helper->is_dirty());
    EXPECT_TRUE(is_grey(helper->image_data()));
}

TEST(Normalize, UniformRangesBecomeBlack) {
    // Lowest and highest level are equal here, so the range to divide by is zero. Black is the
    // agreed result.
    auto uniform = grey_holder(3, 2, std::vector<int>(6, 77));
    uniform->normalize(false);
    EXPECT_EQ(levels_of(uniform->image_data()), std::vector<int>(6, 0));
    EXPECT_TRUE(is_grey(uniform->image_data()));

    auto columns = grey_holder(2, 2, {40, 0, 40, 255});  // column 0 uniform, column 1 spanning
    columns->normalize(true);
    EXPECT_EQ(levels_of(columns->image_data()), (std::vector<int>{0, 0, 0, 255}));
}

TEST(Normalize, ColumnsAreStretchedIndependently) {
    // Column 0 already spans 0 … 255; column 1 runs from 51 to 204.
    auto helper = grey_holder(2, 3, {0, 51, 128, 100, 255, 204});
    helper->normalize(true);
    // Each column uses its own range: 0, 128, 255 stays as it is while 51, 100, 204 becomes 0, 81,
    // 254. A range shared by the whole image would have left both unchanged.
    EXPECT_EQ(levels_of(helper->image_data()), (std::vector<int>{0, 0, 128, 81, 255, 254}));
}

TEST(Normalize, ColouredComponentsAboveTheBrightestGreyWrap) {
    // hi is the grey value of pure red, sqrt(1/3): its red component stretches to 441,
    // whose low 8 bits are 185.
    auto helper = holder_with(make_image(2, 1, [](unsigned long x, unsigned long) {
        // The black pixel sets the low end to 0, so red is divided by 0.57735 alone: 255 / 0.57735
        // = 441.67, and 441 - 256 = 185.
        return x == 0 ? png::rgb_pixel(0, 0, 0) : png::rgb_pixel(255, 0, 0);
    }));
    helper->normalize(false);
    EXPECT_EQ(helper->image_data()[0][1].red, 185);
    EXPECT_EQ(helper->image_data()[0][1].green, 0);
}

TEST(Normalize, EmptyImageIsStillMarkedDirty) {
    auto helper = holder_with(std::make_unique<vxfx::RgbImage>(0, 0));
    helper->normalize(false);
    EXPECT_TRUE(helper->is_dirty());
}

TEST(ColumnDifferences, UniformImage) {
    // Signed differences are stored as 0.5 + 0.5 × d. The first pixel is compared with 0, so d =
    // 128 / 255 and the level is 191; later ones have d = 0 and give 127.5, cut to 127. In
    // absolute mode the same first difference is expected as 255, not 128, and no change as 0.
    const struct {
        bool absolute;
        int first, rest;
    } cases[] = {{false, 191, 127}, {true, 255, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.absolute);
        auto helper = grey_holder(3, 4, std::vector<int>(12, 128));
        helper->column_differences(c.absolute);
        std::vector<int> expected(12, c.rest);
        // Just the top left pixel differs. The tops of columns 1 and 2 follow the bottom of the
        // column before them and so count as unchanged.
        expected[0] = c.first;
        EXPECT_EQ(levels_of(helper->image_data()), expected);
        EXPECT_TRUE(helper->is_dirty());
    }
}

TEST(ColumnDifferences, CarryAcrossColumns) {
    // Column 0 runs black to white, column 1 white to black: the top of column 1 is
    // differenced against the bottom of column 0 (no change), not against 0.
    const struct {
        bool absolute;
        // Signed, column 0 has the differences 0 and 1, giving 127 and 255; column 1 has 0 and -1,
        // giving 127 and 0. Were column 1 to start from 0 again, its top would be 255.
        std::vector<int> after;  // row by row
    } cases[] = {{false, {127, 127, 255, 0}}, {true, {0, 0, 255, 255}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.absolute);
        auto helper = grey_holder(2, 2, {0, 255, 255, 0});
        helper->column_differences(c.absolute);
        EXPECT_EQ(levels_of(helper->image_data()), c.after);
    }
}

TEST(ColumnDifferences, UseTheGreyValueOfColouredPixels) {
    // Pure red has grey value sqrt(1/3): 0.5 + 0.5 × 0.57735 gives level 201.
    auto helper = holder_with(make_image(1, 1, [](unsigned long, unsigned long) { return png::rgb_pixel(255, 0, 0); }));
    helper->column_differences(false);
    // 0.5 + 0.5 × 0.57735 = 0.78868, and times 255 that is 201.1, cut to 201. With a single pixel
    // the difference is taken against 0.
    EXPECT_EQ(levels_of(helper->image_data()), std::vector<int>{201});
    EXPECT_TRUE(is_grey(helper->image_data()));
}

TEST(DirtyFlag, SetByEveryOperationButTheTranspose) {
    const struct {
        const char* name;
        // Takes the interface, so that operations with different arguments fit into one table.
        std::function<void(vxfx::IBitmapHelper&)> run;
        bool dirty;
    } cases[] = {
        {"rotate_90deg", [](auto& h) { h.rotate_90deg(true); }, false},
        {"normalize", [](auto& h) { h.normalize(false); }, true},
        {"normalize columns", [](auto& h) { h.normalize(true); }, true},
        {"column_differences", [](auto& h) { h.column_differences(false); }, true},
        {"invert", [](auto& h) { h.invert(); }, true},
        {"flip", [](auto& h) { h.flip(true); }, true},
        {"randomize", [](auto& h) { h.randomize(1.0); }, true},
        {"rand_mandelbrot", [](auto& h) { h.rand_mandelbrot(0.0); }, true},
    };
    for (const auto& c : cases) {
        // A new holder for each case: a flag set by one operation would otherwise still be set for
        // the next, and the transpose could not be checked reliably.
        auto helper = holder_with(colourful_image(32, 32));
        c.run(*helper);
        EXPECT_EQ(helper->is_dirty(), c.dirty) << c.name;
    }
}

}  // namespace
