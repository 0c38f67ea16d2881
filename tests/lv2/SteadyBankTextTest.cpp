// The bank text kept in a host's state: without its time stamps, all else unchanged.
#include <gtest/gtest.h>

#include <string>

#include "lv2/SteadyBankText.h"

namespace tsv::lv2 {
namespace {

TEST(SteadyBankText, DropsTheTimesOfBankAndPresetsOnly) {
    // The look-alikes must survive: the word inside the preset's name, with its escaped quotes,
    // and the param whose id is "modified". The preset's real time stamp is in single quotes, so
    // both quote styles are covered.
    const std::string bank =
        "<?xml version=\"1.0\" ?>\n"
        "<Bank name=\"Default\" modified=\"2026-Dec-18 14:42:58\" author=\"-\">\n"
        "\t<Preset name=\"a modified=&quot;x&quot;\" plugin=\"Tessivar\" modified='2026-Dec-18 14:42:59' group=\"\">\n"
        "\t\t<param id=\"modified\" value=\"0.25\" />\n"
        "\t</Preset>\n"
        "</Bank>\n";
    const std::string expected =
        "<?xml version=\"1.0\" ?>\n"
        "<Bank name=\"Default\" author=\"-\">\n"
        "\t<Preset name=\"a modified=&quot;x&quot;\" plugin=\"Tessivar\" group=\"\">\n"
        "\t\t<param id=\"modified\" value=\"0.25\" />\n"
        "\t</Preset>\n"
        "</Bank>\n";
    EXPECT_EQ(SteadyBankText::of(bank), expected);
    // Text without time stamps passes through unchanged, so a second pass changes nothing.
    EXPECT_EQ(SteadyBankText::of(expected), expected);
    // With no closing quote the attribute has no end, and the text comes back whole.
    EXPECT_EQ(SteadyBankText::of("<Bank modified=\"unterminated"), "<Bank modified=\"unterminated");
}

}  // namespace
}  // namespace tsv::lv2
