/*
 * Checks the text form of parameter values in both directions. Tables of cases give
 * ValueText::format and ValueText::parse a parameter index, a value or text, and a ValueContext
 * whose sample rate decides whether a cutoff can be given as a frequency. The cutoff's corner is
 * held against a filter response computed here, apart from the code under test. The last test
 * joins both directions over the whole entry table: format, parse, clamp and format again must
 * give the same text.
 */
#include "parameters/ValueText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>

#include "parameters/ParameterEntries.h"

namespace {

using vx::ValueContext;
using vx::ValueText;

// Half of this rate is 22050 Hz, which is why "30 kHz" is refused as a corner further down.
constexpr double kRate = 44100.0;

struct FormatCase {
    int index;
    float value;
    // 0 means that no rate is known; a cutoff then reads as its plain percentage.
    double rate;
    const char* text;
};

// The unit belongs to the parameter, not to the number: 0.125 is 20 log10(0.125) = -18.06, so
// "-18.1 dB", for kOut, but "12.5 %" for kResonanceR.
TEST(ValueTextTest, FormatsEachParameterInItsUnit) {
    const FormatCase cases[] = {
        {vx::kDelayL, 0.0071f, 0.0, "7.1 ms"},
        {vx::kDelayL, 0.0113f, 0.0, "11.3 ms"},
        {vx::kDelayL, 0.00713f, 0.0, "7.1 ms"},
        {vx::kDelayL, 0.00025f, 0.0, "0.3 ms"},
        {vx::kDelayL, 0.375f, 0.0, "375 ms"},
        {vx::kDelayL, 0.9996f, 0.0, "1 s"},   // rounds up to a second: shown in seconds
        {vx::kDelayL, 1.25f, 0.0, "1.25 s"},
        {vx::kDelayR, 4.0f, 0.0, "4 s"},
        {vx::kPreDelayL, 0.0f, 0.0, "0 ms"},
        {vx::kStepTime, 0.005f, 0.0, "5 ms"},
        {vx::kOut, 1.0f, 0.0, "0.0 dB"},
        {vx::kOut, 0.125f, 0.0, "-18.1 dB"},
        {vx::kOut, 0.0f, 0.0, "-inf dB"},
        {vx::kOut, 0.99999f, 0.0, "0.0 dB"},   // never "-0.0"
        {vx::kThresholdL, -48.0f, 0.0, "-48.0 dB"},
        {vx::kMix, 0.5f, 0.0, "50 %"},
        {vx::kWarpL, 0.7f, 0.0, "70 %"},
        {vx::kResonanceR, 0.125f, 0.0, "12.5 %"},
        {vx::kSatL, vx::kTinyParameterValue, 0.0, "0 %"},
        {vx::kTimeConstant, 0.2f, 0.0, "20 %"},
        {vx::kCutoffL, 1.0f, kRate, "100 %"},   // open: no corner
        {vx::kCutoffL, 0.5f, 0.0, "50 %"},      // no sample rate known
        {vx::kRatioL, 50.0f, 0.0, "50:1"},
        {vx::kRatioR, 2.5f, 0.0, "2.5:1"},
        {vx::kReverseR, 1.0f, 0.0, "On"},
        {vx::kSyncScan, 0.0f, 0.0, "Off"},
        {vx::kFilterSrcR, 2.0f, 0.0, "Follow L"},
        {vx::kFilterOrder, 15.0f, 0.0, "15"},
        {vx::kFeedbackLR, -0.4f, 0.0, "-0.40"},
    };
    for (const FormatCase& c : cases) {
        // The message subscripts kParameterEntries with the parameter index, so it names the right
        // parameter only while the table is in index order.
        EXPECT_EQ(ValueText::format(c.index, c.value, ValueContext{.sample_rate = c.rate}), c.text)
            << vx::kParameterEntries[c.index].name << " at " << c.value;
    }
    EXPECT_EQ(ValueText::describe(vx::kDelayL, 0.375f), "Delay L: 375 ms");
}

// |H|^2 of the tone filter's low-pass y += c (x - y) at a frequency.
double lowpassPower(double c, double hertz, double rate) {
    // z is the delay of one sample, e^(-jw), so the filter's response is c / (1 - (1 - c) z). At 0
    // Hz z is 1 and the power is 1 for any c above 0.
    const std::complex<double> z = std::polar(1.0, -2.0 * std::numbers::pi * hertz / rate);
    // std::norm is the squared magnitude, so 0.5 here is half power, 3 dB down.
    return std::norm(c / (1.0 - (1.0 - c) * z));
}

TEST(ValueTextTest, CutoffReadsAsTheFrequencyWhereTheToneFilterIsThreeDecibelsDown) {
    // All four coefficients lie below the 0.83 limit, so each must have a corner.
    for (float c : {0.001f, 0.05f, 0.3f, 0.8f}) {
        const auto hz = ValueText::toneCorner(c, kRate);
        ASSERT_TRUE(hz.has_value()) << c;
        EXPECT_NEAR(lowpassPower(c, *hz, kRate), 0.5, 1e-9) << c;
        const auto back = ValueText::cutoffForCorner(*hz, kRate);
        ASSERT_TRUE(back.has_value());
        // The tolerance grows with c because c is a float: 2e-9 at 0.001, about 8e-7 at 0.8.
        EXPECT_NEAR(*back, c, 1e-6f * c + 1e-9f);
    }
    // Above about 0.83 the low-pass is less than 3 dB down even at half the rate.
    EXPECT_GT(lowpassPower(0.9, 0.5 * kRate, kRate), 0.5);
    EXPECT_FALSE(ValueText::toneCorner(0.9f, kRate).has_value());
    // Without a corner the text falls back to the percentage, even though the rate is known.
    EXPECT_EQ(ValueText::format(vx::kCutoffR, 0.9f, ValueContext{.sample_rate = kRate}), "90 %");
    // The text follows the running rate.
    const std::string at44 = ValueText::format(vx::kCutoffL, 0.3f, ValueContext{.sample_rate = 44100.0});
    // A fixed coefficient puts the corner at a fixed fraction of the rate: 0.3 gives about 2.53
    // kHz at 44100 and about 5.51 kHz at 96000.
    const std::string at96 = ValueText::format(vx::kCutoffL, 0.3f, ValueContext{.sample_rate = 96000.0});
    EXPECT_TRUE(at44.ends_with("kHz")) << at44;
    EXPECT_NE(at44, at96);
}

struct ParseCase {
    int index;
    const char* text;
    double rate;
    float value;   // NaN: refused
    // Must occur in the error of a refused text; not looked at when a value is expected.
    const char* error_part;
};

// A bare number is read in the parameter's stored unit. "-6" is thus a good threshold, stored in
// dB, but is refused for kOut, stored as a linear gain, and the error offers "-6 dB" instead.
TEST(ValueTextTest, ParsesTheShownFormsAndRefusesForgottenUnits) {
    const float refused = std::nanf("");
    const ParseCase cases[] = {
        {vx::kDelayL, "375ms", 0.0, 0.375f, ""},
        {vx::kDelayL, " 375 ms ", 0.0, 0.375f, ""},
        {vx::kDelayL, "0.375s", 0.0, 0.375f, ""},
        {vx::kDelayL, "0.375", 0.0, 0.375f, ""},
        {vx::kDelayL, "7.1 ms", 0.0, 0.0071f, ""},
        {vx::kDelayL, "4.5", 0.0, 4.5f, ""},            // near the range: the caller clamps
        {vx::kDelayL, "9 s", 0.0, 9.0f, ""},            // a unit given: the caller clamps
        {vx::kDelayL, "375", 0.0, refused, "375 ms"},   // far outside: the unit is suggested
        {vx::kDelayL, "5 parsecs", 0.0, refused, "unknown unit"},
        {vx::kDelayL, "soon", 0.0, refused, "not a value"},
        {vx::kDelayL, "", 0.0, refused, "no value"},
        {vx::kOut, "-6dB", 0.0, static_cast<float>(std::pow(10.0, -6.0 / 20.0)), ""},
        {vx::kOut, "-inf", 0.0, 0.0f, ""},
        {vx::kOut, "0.5", 0.0, 0.5f, ""},
        {vx::kOut, "-6", 0.0, refused, "-6 dB"},
        {vx::kMix, "50%", 0.0, 0.5f, ""},
        {vx::kMix, "+0.25", 0.0, 0.25f, ""},
        {vx::kMix, "50", 0.0, refused, "50 %"},
        {vx::kThresholdL, "-6dB", 0.0, -6.0f, ""},
        {vx::kThresholdL, "-6", 0.0, -6.0f, ""},
        {vx::kRatioL, "4:1", 0.0, 4.0f, ""},
        {vx::kCutoffL, "90%", 0.0, 0.9f, ""},
        {vx::kCutoffL, "800 Hz", 0.0, refused, "sample rate"},
        {vx::kCutoffL, "30 kHz", kRate, refused, "corner"},
        {vx::kReverseL, "on", 0.0, 1.0f, ""},
        {vx::kReverseR, "OFF", 0.0, 0.0f, ""},
        {vx::kSyncDelay, "1", 0.0, 1.0f, ""},
        {vx::kFilterSrcR, "Follow L", 0.0, 2.0f, ""},
        {vx::kFilterSrcR, "follow l", 0.0, 2.0f, ""},
        {vx::kFilterSrcR, "Follow R", 0.0, refused, "Bitmap R, Hold, Follow L"},
        {vx::kFilterOrder, "15", 0.0, 15.0f, ""},
    };
    for (const ParseCase& c : cases) {
        const ValueText::Parsed p = ValueText::parse(c.index, c.text, ValueContext{.sample_rate = c.rate});
        const std::string what = std::string(vx::kParameterEntries[c.index].name) + " '" + c.text + "'";
        // NaN compares unequal even to itself, so the mark for a refusal has to be found with
        // std::isnan.
        if (std::isnan(c.value)) {
            EXPECT_FALSE(p.value.has_value()) << what << " gave " << p.value.value_or(0.0f);
            EXPECT_NE(p.error.find(c.error_part), std::string::npos) << what << ": " << p.error;
            EXPECT_TRUE(p.error.starts_with(vx::kParameterEntries[c.index].name)) << p.error;
        } else {
            // Fatal, because the next line dereferences the value.
            ASSERT_TRUE(p.value.has_value()) << what << ": " << p.error;
            EXPECT_FLOAT_EQ(*p.value, c.value) << what;
        }
    }
    const auto hz = ValueText::parse(vx::kCutoffL, "2.4 kHz", ValueContext{.sample_rate = kRate});
    ASSERT_TRUE(hz.value.has_value()) << hz.error;
    // Compared as a frequency, since the coefficient is a rounded float and only lands close to
    // 2400 Hz.
    EXPECT_NEAR(*ValueText::toneCorner(*hz.value, kRate), 2400.0, 1e-2);
}

// Every shown text types back to a value that shows the same: the editor's field
// starts with the shown text, and accepting it unchanged must not move the value.
TEST(ValueTextTest, EveryShownTextTypesBackToTheSameText) {
    // With the rate known, cutoffs go through their frequency text where a corner exists and
    // through the percentage above that.
    const ValueContext context{.sample_rate = kRate};
    for (const vx::ParameterEntry& e : vx::kParameterEntries) {
        for (float f : {0.0f, 0.013f, 0.25f, 0.5f, 0.77f, 1.0f}) {
            const float v = e.min + (e.max - e.min) * f;
            const std::string shown = ValueText::format(e.index, v, context);
            const ValueText::Parsed p = ValueText::parse(e.index, shown, context);
            ASSERT_TRUE(p.value.has_value()) << e.name << " '" << shown << "': " << p.error;
            // Texts are compared, not values, because rounding drops digits: 0.00713 shows "7.1
            // ms", which reads back as 0.0071. The clamp is the caller's part, as parse can return
            // values outside the range.
            EXPECT_EQ(ValueText::format(e.index, e.clamp(*p.value), context), shown) << e.name;
        }
    }
}

}  // namespace
