// The grey value of a pixel and the column-major float array of an image.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ImageFixture.h"
#include "bitmap/CPngBitmapHelper.h"
#include "bitmap/PixelMath.h"

namespace {

using namespace tsv::test;

struct GreyCase {
    png::rgb_pixel pixel;
    double expected;  // grey value
};

TEST(GreyValue, MatchesTheRootMeanSquareOfTheComponents) {
    // One full component gives √(255² / 3) / 255, about 0.577, whichever of the three it is.
    const double primary = std::sqrt(1.0 / 3.0);
    const GreyCase cases[] = {
        {png::rgb_pixel(0, 0, 0), 0.0},
        {png::rgb_pixel(255, 255, 255), 1.0},
        {png::rgb_pixel(255, 0, 0), primary},
        {png::rgb_pixel(0, 255, 0), primary},
        {png::rgb_pixel(0, 0, 255), primary},
        {png::rgb_pixel(128, 128, 128), 128.0 / 255.0},
        {png::rgb_pixel(51, 51, 51), 0.2},
        {png::rgb_pixel(255, 255, 0), std::sqrt(2.0 / 3.0)},
        {png::rgb_pixel(30, 60, 90), std::sqrt((30.0 * 30 + 60.0 * 60 + 90.0 * 90) / 3.0) / 255.0},
    };
    // With three equal components the root mean square is the level itself, so 51 gives 51 / 255 =
    // 0.2. For (30, 60, 90) the mean square is 12600 / 3 = 4200, its root about 64.8 and the grey
    // value about 0.254.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.pixel.red) << "," << int(c.pixel.green) << "," << int(c.pixel.blue));
        EXPECT_NEAR(vxfx::pixel_math::grey_value(c.pixel), c.expected, 2e-7);
    }
    // Black and white must be exact, without a tolerance, because the array tests below compare
    // black entries with -1 exactly.
    EXPECT_EQ(vxfx::pixel_math::grey_value(png::rgb_pixel(0, 0, 0)), 0.0f);
    EXPECT_EQ(vxfx::pixel_math::grey_value(png::rgb_pixel(255, 255, 255)), 1.0f);
}

TEST(FloatArray, FreshHolderGivesMinusOneEverywhere) {
    vxfx::CPngBitmapHelper helper;
    EXPECT_EQ(helper.get_width(), 256u);
    EXPECT_EQ(helper.get_height(), 256u);
    // The four extra floats keep their 7 only if nothing is written beyond the count passed in.
    std::vector<float> out(65536 + 4, 7.0f);
    helper.fill_float_array(out.data(), 65536);
    for (std::size_t i = 0; i < 65536; ++i) ASSERT_EQ(out[i], -1.0f) << i;
    for (std::size_t i = 65536; i < out.size(); ++i) EXPECT_EQ(out[i], 7.0f) << "written past the image";
}

TEST(FloatArray, IsColumnMajorWithTopRowFirst) {
    // A red pixel in column 2, row 1 of a 4 × 3 image lands at 1 + 2 × 3.
    auto helper = holder_with(make_image(4, 3, [](unsigned long x, unsigned long y) {
        return x == 2 && y == 1 ? png::rgb_pixel(255, 0, 0) : png::rgb_pixel(0, 0, 0);
    }));
    std::vector<float> out(12, 7.0f);
    helper->fill_float_array(out.data(), out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i == 7)
            EXPECT_NEAR(out[i], 2.0 * std::sqrt(1.0 / 3.0) - 1.0, 1e-6);
        else
            EXPECT_EQ(out[i], -1.0f) << i;
    }
    // The same entry as a plain number: 2 × 0.5774 - 1 is about 0.1547.
    EXPECT_NEAR(out[7], 0.155, 5e-4);
}

TEST(FloatArray, EveryEntryIsTwiceTheGreyValueMinusOne) {
    // Unequal sides make a mix-up of x and y visible.
    const unsigned long width = 5, height = 3;
    auto image = colourful_image(width, height);
    // Copied before the move, since the holder takes over the original and the pointer is null
    // afterwards.
    auto copy = std::make_unique<vxfx::RgbImage>(*image);
    auto helper = holder_with(std::move(image));
    std::vector<float> out(width * height);
    helper->fill_float_array(out.data(), out.size());
    for (unsigned long x = 0; x < width; ++x)
        for (unsigned long y = 0; y < height; ++y) {
            const float v = vxfx::pixel_math::grey_value((*copy)[y][x]);
            // The image is indexed row first, the array column first: x = 2, y = 1 is read from
            // [1][2] and expected at 1 + 2 × 3 = 7.
            EXPECT_EQ(out[y + x * height], 2.0f * v - 1.0f) << x << "," << y;
            EXPECT_GE(out[y + x * height], -1.0f);
            EXPECT_LE(out[y + x * height], 1.0f + 1e-6f);
        }
}

}  // namespace
