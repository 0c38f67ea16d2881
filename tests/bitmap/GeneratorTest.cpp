// The random sources and the two generators: grey noise and the Mandelbrot views.
#include <gtest/gtest.h>

#include <boost/random/mersenne_twister.hpp>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "ImageFixture.h"
#include "bitmap/CGaussianGenerator.h"
#include "bitmap/CMandelbrotView.h"
#include "bitmap/CPngBitmapHelper.h"

namespace {

using namespace tsv::test;

// The fixed seed makes the run repeatable, so the tolerances cannot fail by chance from one run to
// the next.
TEST(GaussianGenerator, HasMeanZeroAndDeviationTwo) {
    boost::random::mt19937 engine(12345u);
    vxfx::CGaussianGenerator gaussian(engine, 0.0, 2.0);
    const int count = 200000;
    double sum = 0.0, squares = 0.0;
    for (int i = 0; i < count; ++i) {
        const double z = gaussian();
        sum += z;
        squares += z * z;
    }
    const double mean = sum / count;
    // The standard error of the mean is 2 / √200000, about 0.0045, so 0.03 leaves more than six of
    // them as room.
    EXPECT_NEAR(mean, 0.0, 0.03);
    // The variance is the mean of the squares less the square of the mean.
    EXPECT_NEAR(std::sqrt(squares / count - mean * mean), 2.0, 0.02);
}

TEST(GaussianGenerator, DrawsBoxMullerPairsFromTwoEngineOutputs) {
    const std::uint32_t seed = 777u;
    boost::random::mt19937 engine(seed);
    vxfx::CGaussianGenerator gaussian(engine, 1.0, 2.0);
    // A second engine with the same seed runs alongside. Comparing the two engines shows how many
    // outputs the generator has consumed, not just which values it returned.
    boost::random::mt19937 reference(seed);
    // Dividing by 2 to the power 32 maps a 32-bit output into the range from 0 up to but not
    // including 1.
    const double u1 = reference() / 4294967296.0;
    const double u2 = reference() / 4294967296.0;
    // Because u2 can be 0 but never 1, 1 - u2 stays above 0 and the logarithm is finite.
    const double rho = std::sqrt(-2.0 * std::log(1.0 - u2));
    const double pi = 3.14159265358979323846;

    EXPECT_DOUBLE_EQ(gaussian(), 1.0 + 2.0 * rho * std::cos(2.0 * pi * u1));
    EXPECT_TRUE(engine == reference) << "the first value of a pair takes two outputs";
    EXPECT_DOUBLE_EQ(gaussian(), 1.0 + 2.0 * rho * std::sin(2.0 * pi * u1));
    EXPECT_TRUE(engine == reference) << "the second value of a pair is kept, not drawn";
    // The third value opens a new pair, so the generator takes two more outputs and the reference
    // has to be advanced twice to match.
    gaussian();
    reference();
    reference();
    EXPECT_TRUE(engine == reference);
}

TEST(Randomize, FillsTheImageWithSpreadGreyNoise) {
    vxfx::CPngBitmapHelper helper;
    helper.seed_random(2024u);
    helper.randomize(1.0);
    EXPECT_TRUE(helper.is_dirty());
    EXPECT_TRUE(is_grey(helper.image_data()));
    const auto levels = levels_of(helper.image_data());
    const std::set<int> distinct(levels.begin(), levels.end());
    EXPECT_GT(distinct.size(), 250u) << "deviations of 2 × 255 wrap over the whole byte";
    // Column by column, top to bottom: the first draw is the top left pixel.
    boost::random::mt19937 engine(2024u);
    vxfx::CGaussianGenerator gaussian(engine, 0.0, 2.0);
    // The cast drops the fraction and the mask keeps the low byte. A draw of 1.5 gives 382.5, then
    // 382, then 126; a product of -10 would become 246.
    const std::int32_t first = static_cast<std::int32_t>(gaussian() * 255.0);
    const std::int32_t second = static_cast<std::int32_t>(gaussian() * 255.0);
    EXPECT_EQ(levels[0], first & 0xff);
    // levels_of lists the image row by row, so in an image 256 wide index 256 is the first pixel
    // of the second row.
    EXPECT_EQ(levels[256], second & 0xff) << "the second draw is row 1 of column 0";
}

// Neither holder is seeded here, so each must get a different starting state by itself, even when
// they are made one right after the other.
TEST(Randomize, HoldersMadeTogetherDrawDifferentSequences) {
    vxfx::CPngBitmapHelper a;
    vxfx::CPngBitmapHelper b;
    a.randomize(1.0);
    b.randomize(1.0);
    EXPECT_NE(levels_of(a.image_data()), levels_of(b.image_data()));
}

TEST(Randomize, SameSeedGivesTheSameImage) {
    vxfx::CPngBitmapHelper a;
    vxfx::CPngBitmapHelper b;
    a.seed_random(5u);
    b.seed_random(5u);
    a.randomize(1.0);
    b.randomize(1.0);
    EXPECT_EQ(levels_of(a.image_data()), levels_of(b.image_data()));
    // Only a draws again. Its engine has moved on, while b still shows the first image of that
    // seed.
    a.randomize(1.0);
    EXPECT_NE(levels_of(a.image_data()), levels_of(b.image_data())) << "consecutive calls differ";
}

TEST(MandelbrotView, EscapeValuesOfKnownPoints) {
    const vxfx::CMandelbrotView standard(0, 0, 0, 0.0);
    const struct {
        double cr, ci;
        // An escaping point gets 600 less the steps taken before |z|² exceeds 4, counting from z =
        // c; 0 is kept for points that never get out. The comparison is strict, so a point on the
        // circle takes one more step.
        int n;
    } cases[] = {
        {0.0, 0.0, 0},     // never escapes
        {-1.0, 0.0, 0},    // period two
        {-2.0, 0.0, 0},    // stays at |z|² = 4
        {1.0, 0.0, 598},   // z runs 1, 2, 5: out after two steps
        {2.0, 0.0, 599},   // on the circle: 2, 6, out after one step
        {0.0, 2.0, 599},   // 2i, then −4 + 2i
        {3.0, 0.0, 600},   // outside radius 2
        {1.5, 1.5, 600},
    };
    for (const auto& c : cases) EXPECT_EQ(standard.escape_value(c.cr, c.ci), c.n) << c.cr << "," << c.ci;
}

TEST(MandelbrotView, DampedVariantWithModeOneIsTheStandardSet) {
    const vxfx::CMandelbrotView standard(-1.9f, -1.2f, 2.4f, 0.0);
    const vxfx::CMandelbrotView mode_one(-1.9f, -1.2f, 2.4f, 1.0);
    const vxfx::CMandelbrotView damped(-1.9f, -1.2f, 2.4f, 0.5);
    std::vector<std::uint16_t> a, b, c;
    standard.render(64, 64, a, 1);
    mode_one.render(64, 64, b, 1);
    damped.render(64, 64, c, 1);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // A point already outside the radius gets 600 before any step is made, so the damping has no
    // effect on it.
    EXPECT_EQ(damped.escape_value(3.0, 0.0), 600);
}

TEST(MandelbrotView, CountsJumpsAgainstTheLastJump) {
    // The reference starts at 0 and moves only on a jump, which takes a difference above 5. Here 3
    // is too close to 0, 9 jumps, the second 9 does not, 2 jumps, 600 jumps, and 598 is too close:
    // three in all.
    EXPECT_EQ(vxfx::CMandelbrotView::count_jumps({0, 3, 9, 9, 2, 600, 598}), 3);
    // A difference of exactly 5 from the starting 0 is not yet a jump, whereas the 6 in the next
    // case is.
    EXPECT_EQ(vxfx::CMandelbrotView::count_jumps({5, 5, 5}), 0);
    EXPECT_EQ(vxfx::CMandelbrotView::count_jumps({6, 0, 6}), 3);
}

TEST(MandelbrotView, ViewsWithoutDetailHaveNoJumps) {
    std::vector<std::uint16_t> escape;
    // Entirely outside radius 2: every n is 600, a single jump away from 0.
    EXPECT_EQ(vxfx::CMandelbrotView(3.0f, 3.0f, 0.1f, 0.0).render(32, 32, escape), 1);
    EXPECT_TRUE(std::all_of(escape.begin(), escape.end(), [](auto n) { return n == 600; }));
    // Entirely inside the main cardioid: every n is 0.
    EXPECT_EQ(vxfx::CMandelbrotView(-0.2f, -0.1f, 0.05f, 0.0).render(32, 32, escape), 0);
    // Across the boundary.
    EXPECT_GT(vxfx::CMandelbrotView(-2.0f, -1.2f, 2.4f, 0.0).render(32, 32, escape), 10);
}

TEST(MandelbrotView, RenderGivesEveryPixelItsEscapeValue) {
    // cr = x × span / W + cx and ci = y × span / H + cy in double precision, row by row.
    const struct {
        float cx, cy, span;
        double mode;
        unsigned long width, height;
    } cases[] = {
        {-1.9f, -1.2f, 2.4f, 0.0, 67, 45},
        {-0.75f, 0.1f, -0.05f, 0.0, 33, 70},  // a negative span mirrors the view
        {-1.9f, -1.2f, 2.4f, 0.5, 67, 45},
        {-0.3f, -0.9f, 0.4f, 0.25, 5, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cx << "," << c.cy << "," << c.span << " mode " << c.mode);
        const vxfx::CMandelbrotView view(c.cx, c.cy, c.span, c.mode);
        std::vector<std::uint16_t> escape;
        view.render(c.width, c.height, escape, 1);
        ASSERT_EQ(escape.size(), c.width * c.height);
        for (unsigned long y = 0; y < c.height; ++y)
            for (unsigned long x = 0; x < c.width; ++x) {
                // The values are compared exactly, so the order of operations matters: multiply,
                // divide, then add. Another order could round to a slightly different point and
                // change n near the boundary.
                const double cr = static_cast<double>(x) * static_cast<double>(c.span) / static_cast<double>(c.width) + c.cx;
                const double ci = static_cast<double>(y) * static_cast<double>(c.span) / static_cast<double>(c.height) + c.cy;
                ASSERT_EQ(escape[y * c.width + x], view.escape_value(cr, ci)) << x << "," << y;
            }
    }
}

TEST(MandelbrotView, ThreadCountDoesNotChangeTheView) {
    const vxfx::CMandelbrotView view(-0.75f, 0.05f, 0.08f, 0.0);
    std::vector<std::uint16_t> one, many;
    const int jumps_one = view.render(97, 61, one, 1);
    // 61 rows do not divide evenly among 2, 3 or 8 threads, so the shares differ in size. A count
    // of 0 must be accepted too.
    for (unsigned threads : {2u, 3u, 8u, 0u}) {
        EXPECT_EQ(view.render(97, 61, many, threads), jumps_one);
        EXPECT_EQ(many, one) << threads << " threads";
    }
}

// Redraws views from the same seed as the holder and returns the first one accepted,
// stretched like the holder's.
std::unique_ptr<vxfx::CPngBitmapHelper> expected_mandelbrot(std::uint32_t seed, unsigned long width,
                                                            unsigned long height, double mode) {
    boost::random::mt19937 engine(seed);
    vxfx::CGaussianGenerator gaussian(engine, 0.0, 2.0);
    std::vector<std::uint16_t> escape;
    for (;;) {
        // The order cx, cy, span must be the holder's own. Each rejected view uses up three draws,
        // so one draw too many or too few would shift all later views.
        const float cx = static_cast<float>(0.5 * gaussian());
        const float cy = static_cast<float>(0.5 * gaussian());
        const float span = static_cast<float>(0.05 * gaussian());
        // A view is accepted from 11 jumps on.
        if (vxfx::CMandelbrotView(cx, cy, span, mode).render(width, height, escape, 1) > 10) break;
    }
    auto image = make_image(width, height, [&](unsigned long x, unsigned long y) {
        // The remainder brings n into the range of a byte: 600 becomes 90, 598 becomes 88 and 0
        // stays 0.
        return grey(static_cast<std::uint8_t>(escape[y * width + x] % 255));
    });
    auto helper = holder_with(std::move(image));
    helper->normalize(false);
    return helper;
}

TEST(RandMandelbrot, AcceptsTheFirstDetailedViewAndStretchesIt) {
    for (double mode : {0.0, 1.0, 0.3}) {
        SCOPED_TRACE(mode);
        vxfx::CPngBitmapHelper helper;
        helper.seed_random(99u);
        helper.rand_mandelbrot(mode);
        EXPECT_TRUE(helper.is_dirty());
        EXPECT_TRUE(is_grey(helper.image_data()));
        const auto levels = levels_of(helper.image_data());
        EXPECT_EQ(*std::min_element(levels.begin(), levels.end()), 0);
        // The stretch may lose one level to rounding at the top, so 254 is accepted as well as
        // 255.
        EXPECT_GE(*std::max_element(levels.begin(), levels.end()), 254);
        EXPECT_TRUE(same_pixels(helper.image_data(), expected_mandelbrot(99u, 256, 256, mode)->image_data()));
    }
}

TEST(RandMandelbrot, KeepsTheAspectOfNonSquareImages) {
    auto helper = holder_with(std::make_unique<vxfx::RgbImage>(40, 24));
    helper->seed_random(3u);
    helper->rand_mandelbrot(0.0);
    EXPECT_EQ(helper->get_width(), 40u);
    EXPECT_EQ(helper->get_height(), 24u);
    EXPECT_TRUE(same_pixels(helper->image_data(), expected_mandelbrot(3u, 40, 24, 0.0)->image_data()));
}

TEST(RandMandelbrot, ImagesTooSmallForDetailAreLeftAsTheyWere) {
    // Each pixel adds at most one jump, so 9, 10 or 0 pixels can never reach the 11 that a view
    // needs. Redrawing until one is accepted would not end, so rand_mandelbrot has to give up on
    // such sizes.
    for (auto [w, h] : {std::pair{3ul, 3ul}, {10ul, 1ul}, {0ul, 0ul}}) {
        auto helper = holder_with(colourful_image(w, h));
        // A copy, so that the comparison does not look at the same image twice.
        const vxfx::RgbImage before = helper->image_data();
        helper->rand_mandelbrot(0.0);
        EXPECT_TRUE(same_pixels(helper->image_data(), before)) << w << " x " << h;
        EXPECT_FALSE(helper->is_dirty());
    }
}

}  // namespace
