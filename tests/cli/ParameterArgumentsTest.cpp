// Parsing of --set texts against the effect's own parameter table.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "cli/ParameterArguments.h"
#include "engine/EffectTessivar.h"
#include "platform/bundle/BundleRegistry.h"

namespace tsv::test {
namespace {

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
    const cli::ParameterArguments parser(effect);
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
        {"Delay L=10", 2, 10.0f},           // out of range: left for the effect to clamp
        {"54=0.5", 54, 0.5f},
    };
    for (const auto& c : cases) {
        const cli::ParameterAssignment a = parser.parse(c.text);
        EXPECT_EQ(a.index, c.index) << c.text;
        EXPECT_FLOAT_EQ(a.value, c.value) << c.text;
    }
}

TEST_F(ParameterArgumentsTest, RejectsBadTextsWithAOneLineMessage) {
    const cli::ParameterArguments parser(effect);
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
        {"Delay L=", "is not a number"},
        {"Delay L=abc", "'abc' is not a number"},
        {"Delay L=0.3s", "is not a number"},
        {"Delay L=0.1.2", "is not a number"},
        {"Delay L=inf", "is not a finite number"},
        {"Delay L=1e39", "out of range"},
    };
    for (const auto& c : cases) {
        try {
            parser.parse(c.text);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.message), std::string::npos) << c.text << ": " << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

TEST_F(ParameterArgumentsTest, ParsesAListInOrderWithACustomLookup) {
    // A front end without an effect object supplies its own names.
    const cli::ParameterArguments parser(3, [](const std::string& name) { return name == "Gain" ? 1 : -1; });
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
