// Parsing of --set texts against the effect's own parameter table.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/EffectTessivar.h"
#include "platform/bundle/BundleRegistry.h"
#include "render/ParameterArguments.h"

namespace tsv::test {
namespace {

// Checks how a NAME=VALUE or INDEX=VALUE text turns into a parameter index and a float, and which
// message a bad text raises. The fixture prepares a real effect; the first two tests build their
// parser from it, so names, index range, units and labels are those of the effect. The last test
// builds one from a count and a lookup function instead, and also covers parsing a whole list.
// Accepted texts are compared by index and value, refused ones by a fragment of the exception's
// message.
class ParameterArgumentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        REGISTER_BUNDLE(TSV_RESOURCE_SOURCE_DIR);  // the default images
        effect.set_sample_rate(8000);
        effect.init(2);
    }
    vx::EffectTessivar effect;
};

TEST_F(ParameterArgumentsTest, AcceptsNamesAndIndices) {
    const render::ParameterArguments parser(effect);
    const struct {
        const char* text;
        int index;
        float value;
    } cases[] = {
        {"Delay L=0.25", 2, 0.25f},
        {"  Delay L =  0.25 ", 2, 0.25f},   // blanks around name and value
        {"2=0.25", 2, 0.25f},
        {"Feedback RL=-0.5", 8, -0.5f},
        {"Reverse L=1", 4, 1.0f},           // the shared name selects the lower index
        {"5=1", 5, 1.0f},
        {"unknwn=0.3", 19, 0.3f},
        {"Out=1e-1", 46, 0.1f},
        {"Mix=+0.5", 45, 0.5f},
        {"Delay L=5", 2, 5.0f},             // near the range: left for the effect to clamp
        {"54=0.5", 54, 0.5f},
        // The editor's forms.
        {"Delay L=375ms", 2, 0.375f},
        {"Delay L=0.375s", 2, 0.375f},
        {"Delay L=7.1 ms", 2, 0.0071f},
        {"Out=-6dB", 46, 0.50118723f},
        {"Out=-inf", 46, 0.0f},
        {"Mix=50%", 45, 0.5f},
        {"Sync Delay=on", 49, 1.0f},
        {"5=off", 5, 0.0f},
        {"Filter Src R=Follow L", 41, 2.0f},
        {"Threshold L=-6dB", 16, -6.0f},
        {"Cutoff L=90%", 14, 0.9f},
    };
    for (const auto& c : cases) {
        // The value comes back in the parameter's own scale, so the same unit can give different
        // numbers: -6dB on Out becomes the gain 10^(-6/20) = 0.50118723, while on Threshold L it
        // stays -6.
        const render::ParameterAssignment a = parser.parse(c.text);
        EXPECT_EQ(a.index, c.index) << c.text;
        // Unit conversion may round, as in 7.1 ms to 0.0071, so the comparison allows a few steps
        // of float precision.
        EXPECT_FLOAT_EQ(a.value, c.value) << c.text;
    }
}

TEST_F(ParameterArgumentsTest, RejectsBadTextsWithAOneLineMessage) {
    const render::ParameterArguments parser(effect);
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"delay l=1", "unknown parameter 'delay l'"},
        {"Delay=1", "unknown parameter 'Delay'"},
        {"-1=1", "unknown parameter '-1'"},
        {"55=1", "index 55 is out of range 0-54"},
        {"Delay L", "expected NAME=VALUE"},
        {"=1", "expected NAME=VALUE"},
        {"Delay L=", "no value given"},
        {"Delay L=abc", "'abc' is not a value"},
        {"Delay L=0.1.2", "is not a value"},
        {"Delay L=inf", "is not a value"},
        {"Delay L=1e39", "far outside"},
        {"Delay L=300 furlongs", "unknown unit 'furlongs'"},
        // A bare number far outside the range is a forgotten unit, not a value to clamp.
        {"Delay L=375", "for milliseconds write 375 ms"},
        {"Mix=50", "for percent write 50 %"},
        {"Out=-6", "for decibels write -6 dB"},
        {"Filter Src R=Follow R", "Bitmap R, Hold, Follow L"},
        {"Sync Delay=maybe", "on or off"},
    };
    for (const auto& c : cases) {
        try {
            parser.parse(c.text);
            // Reached only when parse returned normally. The failure is recorded without leaving
            // the loop, so the remaining texts are still tried.
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.message), std::string::npos) << c.text << ": " << message;
            // The command line reports an error as a single line, so a line break inside the
            // message would split it.
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

// With a count of 3 the valid indices are 0 to 2, which makes "3=1" the first one refused. The
// lookup answers -1 for a name it does not know.
TEST_F(ParameterArgumentsTest, ParsesAListInOrderWithACustomLookup) {
    // A front end without an effect object supplies its own names.
    const render::ParameterArguments parser(3, [](const std::string& name) { return name == "Gain" ? 1 : -1; });
    const std::string texts[] = {"Gain=0.5", "2=1", "0=-3"};
    const auto list = parser.parse_all(texts);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].index, 1);
    EXPECT_EQ(list[1].index, 2);
    EXPECT_EQ(list[2].index, 0);
    EXPECT_FLOAT_EQ(list[2].value, -3.0f);
    EXPECT_THROW(parser.parse("3=1"), std::runtime_error);
}

}  // namespace
}  // namespace tsv::test
