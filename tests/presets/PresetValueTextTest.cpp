/*
 * Checks how parameter values become text in a bank and are read back: format rounds to five
 * significant digits, parse accepts whatever number the text starts with.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "presets/PresetValueText.h"

namespace {

using vx::PresetValueText;

TEST(PresetValueText, WritesFiveSignificantDigits) {
    struct Case {
        float value;
        const char* text;
    };
    // The form changes with the exponent: 0.0001 is still written out while 0.00001 becomes 1e-05,
    // and 123456 needs more than five digits and becomes 1.2346e+05.
    const Case cases[] = {{0.7f, "0.7"},        {50.0f, "50"},          {-60.0f, "-60"},  {1e-8f, "1e-08"},
                          {0.25f, "0.25"},      {0.0f, "0"},            {1000.0f, "1000"}, {0.123456f, "0.12346"},
                          {123456.0f, "1.2346e+05"}, {0.0001f, "0.0001"}, {0.00001f, "1e-05"}, {-0.0f, "-0"}};
    for (const Case& c : cases) EXPECT_EQ(PresetValueText::format(c.value), c.text) << c.value;
}

TEST(PresetValueText, ReadsLikeStrtod) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {{"0.25", 0.25}, {"  -60", -60}, {"1e-08", 1e-8}, {"50abc", 50}, {"abc", 0},
                          {"", 0},        {"+2.5", 2.5},  {"1,5", 1},      {"\t7 8", 7}};
    for (const Case& c : cases) EXPECT_EQ(PresetValueText::parse(c.text), c.value) << c.text;
    // A number too large for a double becomes infinity and is not refused.
    EXPECT_TRUE(std::isinf(PresetValueText::parse("1e999")));
}

TEST(PresetValueText, AFloatComesBackToFiveDigits) {
    for (float value : {0.7f, 0.333333f, 1e-8f, 999.99f, 3.14159265f, -45.0f}) {
        double back = PresetValueText::parse(PresetValueText::format(value));
        EXPECT_NEAR(back, value, std::fabs(value) * 5e-5) << value;
        // Writing the value again gives the same text, so repeated exports do not drift.
        EXPECT_EQ(PresetValueText::format(float(back)), PresetValueText::format(value));
    }
}

}  // namespace
