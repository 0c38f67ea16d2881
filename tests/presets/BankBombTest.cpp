// Bank texts of a few MB that would build documents of gigabytes: each is read in a child
// process with a memory ceiling, and must be refused as a bank, within the ceiling.
#include <gtest/gtest.h>

#include <string>

#include "presets/BankXmlReader.h"
#include "presets/PresetException.h"
#include "tests/support/MemoryCeiling.h"

namespace {

using tsv::test::MemoryCeiling;

constexpr std::size_t kTextSize = std::size_t(16) << 20;

// A bank whose one preset holds `piece` repeated to about kTextSize bytes.
std::string bank_of(const std::string& piece) {
    std::string text = "<?xml version=\"1.0\" ?>\n<Bank name=\"x\" author=\"-\" modified=\"\">\n<Preset name=\"p\">\n";
    text.reserve(kTextSize + 256);
    while (text.size() < kTextSize) text += piece;
    return text + "</Preset>\n</Bank>\n";
}

std::string element_with_attributes() {
    std::string piece = "<p";
    for (int i = 0; i < 200; ++i) piece += " a" + std::to_string(i) + "=\"\"";
    return piece + "/>";
}

TEST(BankBombs, AreRefusedWithinAMemoryCeiling) {
    if (!MemoryCeiling::available()) GTEST_SKIP() << "a memory ceiling means nothing under a sanitizer";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty elements", bank_of("<a/>")},
        {"elements with many attributes", bank_of(element_with_attributes())},
        {"nested pairs", bank_of("<a><b/></a>")},
        {"texts between elements", bank_of("x<a/>")},
        {"comments", bank_of("<!---->")},
        {"unknown nodes", bank_of("<!x>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Four times the text: its decoded copy and what the scan and the reader keep.
        const auto outcome = MemoryCeiling::run(4 * kTextSize, [&] {
            try {
                vx::BankXmlReader::read_text(c.text);
                return false;
            } catch (const vx::PresetException& e) {
                return std::string(e.what()) == vx::PresetException::load_failed;
            }
        });
        EXPECT_EQ(outcome, MemoryCeiling::Outcome::Passed) << MemoryCeiling::name(outcome);
    }
}

}  // namespace
