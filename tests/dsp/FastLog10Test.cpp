#include "dsp/FastLog10.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(FastLog10, KnownValues)
{
    struct Case { float v; double want; double tolerance; };
    const Case cases[] = {
        // At 1 the quadratic lands one float step short of the exponent, so the
        // result is -1.8e-8 rather than an exact 0.
        {1.0f, 0.0, 5e-8},
        {10.0f, 0.99716, 5e-6},
        {0.1f, -0.99942, 5e-6},
        {2.0f, 0.30103, 1e-6},
        {0.5f, -0.30103, 1e-6},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(fastLog10(c.v), c.want, c.tolerance) << c.v;
}

TEST(FastLog10, StaysCloseToTheLibraryLogarithm)
{
    double worst = 0.0;
    for (double v = 1e-12; v < 1e12; v *= 1.001) {
        const float f = static_cast<float>(v);
        worst = std::max(worst, std::fabs(fastLog10(f) - std::log10(static_cast<double>(f))));
    }
    EXPECT_LT(worst, 0.0031);
    EXPECT_GT(worst, 0.002);  // an approximation, not the library call
}

}  // namespace
