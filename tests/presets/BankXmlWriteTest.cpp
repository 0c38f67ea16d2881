/*
 * Checks the text PresetManager produces for its banks: the exact layout, what is left out, and
 * how characters are quoted. Most tests fill a manager, fix the modified times and compare the
 * result of written_text with a literal. A time left unset would not match the expected text.
 */
#include <gtest/gtest.h>

#include "BankFixtures.h"
#include "presets/PresetException.h"
#include "presets/PresetManager.h"

namespace {

using tsv::test::make_bank;
using tsv::test::make_preset;
using tsv::test::written_text;
using vx::PresetManager;

TEST(BankXmlWrite, WritesTheBankLayoutByteForByte) {
    PresetManager manager;
    manager.banks.clear();
    manager.banks.push_back(make_bank());
    EXPECT_EQ(written_text(manager), tsv::test::bank_text);
}

TEST(BankXmlWrite, ABankWithoutPresetsIsOneEmptyElement) {
    PresetManager manager;
    // A new manager already holds one bank, "Default" by "-", so just the time has to be set for
    // the text to be predictable.
    manager.banks[0]->set_modified("2009-Mar-07 14:05:09");
    EXPECT_EQ(written_text(manager),
              "<?xml version=\"1.0\" ?>\n<Bank name=\"Default\" modified=\"2009-Mar-07 14:05:09\" author=\"-\" />\n");
}

TEST(BankXmlWrite, NullPresetsAreSkippedAndAuthorIsNotWritten) {
    PresetManager manager;
    manager.banks[0]->set_modified("t");
    // The null entry must leave no trace in the text, not even an empty element.
    manager.banks[0]->presets.push_back(nullptr);
    auto preset = make_preset("Only");
    preset->author = "someone";
    preset->params["Mix"]["value"] = "0.5";
    manager.banks[0]->presets.push_back(std::move(preset));
    EXPECT_EQ(written_text(manager),
              "<?xml version=\"1.0\" ?>\n<Bank name=\"Default\" modified=\"t\" author=\"-\">\n"
              "\t<Preset name=\"Only\" plugin=\"Tessivar\" plugin-version=\"1.5\" group=\"\" sub-group=\"\" "
              "modified=\"2009-Mar-07 14:05:10\" tuning-map=\"\">\n"
              "\t\t<param id=\"Mix\" value=\"0.5\" />\n\t</Preset>\n</Bank>\n");
}

TEST(BankXmlWrite, OnlyTheFirstBankIsWrittenAsText) {
    PresetManager manager;
    manager.banks.clear();
    manager.banks.push_back(make_bank());
    auto second = make_bank();
    // The new name makes the second bank easy to spot if it were written.
    second->name = "Second";
    manager.banks.push_back(std::move(second));
    EXPECT_EQ(written_text(manager), tsv::test::bank_text);
}

// The field written is the whole attribute with its name and quotes, since the kind of quote
// depends on the value.
struct QuotedValue {
    const char* value;
    const char* written;
};

class BankXmlWriteQuoting : public ::testing::TestWithParam<QuotedValue> {};

TEST_P(BankXmlWriteQuoting, ReservedCharactersBecomeEntities) {
    PresetManager manager;
    manager.banks[0]->set_modified("t");
    auto preset = make_preset("p");
    preset->params["x"]["value"] = GetParam().value;
    manager.banks[0]->presets.push_back(std::move(preset));
    std::string text = written_text(manager);
    // A value that holds a double quote is put in single quotes, others in double quotes; both
    // kinds of quote inside the value become entities either way. Matching the line from its tabs
    // to its end also rules out further attributes.
    std::string line = std::string("\t\t<param id=\"x\" ") + GetParam().written + " />\n";
    EXPECT_NE(text.find(line), std::string::npos) << text;
}

// Tab and line feed are written as references because a parser would turn raw ones into spaces.
// The lone byte E9 is no UTF-8 and becomes U+FFFD, while the valid C3 A9 before it stays.
INSTANTIATE_TEST_SUITE_P(
    Values, BankXmlWriteQuoting,
    ::testing::Values(QuotedValue{"say \"hi\"", "value='say &quot;hi&quot;'"},
                      QuotedValue{"it's", "value=\"it&apos;s\""},
                      QuotedValue{"a<b>&c", "value=\"a&lt;b&gt;&amp;c\""},
                      // An entity-like text is data too, written so that it reads back as it is.
                      QuotedValue{"&#x41;", "value=\"&amp;#x41;\""},
                      QuotedValue{"tab\tline\n", "value=\"tab&#x09;line&#x0A;\""},
                      QuotedValue{"caf\xC3\xA9 \xE9", "value=\"caf\xC3\xA9 \xEF\xBF\xBD\""}));

TEST(BankXmlWrite, AnAttributeNameTheFileCannotCarryIsSaveFailed) {
    // "id" would repeat the attribute that the writer sets itself. The others are no XML names:
    // one has a space, one is empty, one starts with a digit and one contains '='.
    for (const char* name : {"id", "two words", "", "1st", "a=b"}) {
        PresetManager manager;
        auto preset = make_preset("p");
        preset->params["Mix"][name] = "1";
        manager.banks[0]->presets.push_back(std::move(preset));
        try {
            // The error has to come from building the document, before there is any text that
            // could be saved.
            manager.build_xml();
            ADD_FAILURE() << "no error for attribute name \"" << name << "\"";
        } catch (const vx::PresetException& e) {
            EXPECT_STREQ(e.what(), "Save failed");
        }
    }
}

}  // namespace
