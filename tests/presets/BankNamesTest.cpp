// Program names on their way through a bank: cut without splitting a UTF-8 character
// (at most 23 bytes on import, 24 in a slot), and written so that every exported bank is
// well-formed XML 1.0, as xmllint checks it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "EffectRig.h"
#include "tests/support/ScratchFolder.h"

namespace {

using tsv::test::ScratchFolder;

// xmllint's verdict on the file, and what it said.
bool xmllint_accepts(const std::string& path, std::string& said) {
    FILE* pipe = ::popen(("xmllint --noout '" + path + "' 2>&1").c_str(), "r");
    if (pipe == nullptr) return false;
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) said.append(buffer, n);
    return ::pclose(pipe) == 0;
}

std::string bank_with_name(const std::string& name_attribute) {
    return "<Bank name=\"b\"><Preset name=\"" + name_attribute +
           "\" plugin=\"Tessivar\"><param id=\"Mix\" value=\"0.5\"/></Preset></Bank>";
}

TEST(BankNames, AreCutAtCharactersAndExportedAsWellFormedXml) {
    const struct {
        const char* what;
        std::string in_bank;  // the name attribute as the bank file has it; empty: set_name
        std::string set;      // the name given to the slot directly
        std::string slot;     // the slot's name afterwards
        std::string back;     // the name read back from the exported bank
    } cases[] = {
        {"a two-byte character across byte 23", "Twenty-two characters \xC3\xA9!", "",
         "Twenty-two characters ", "Twenty-two characters "},
        {"three-byte characters", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"
                                  "\xE2\x82\xAC",
         "", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC",
         "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"},
        {"a terminal escape by reference", "Title&#x1B;]0;pwned&#x07;&#x1B;[2J", "", "Title\x1B]0;pwned\a\x1B[2J",
         "Title]0;pwned[2J"},
        {"a byte that is no UTF-8", "caf\xE9", "", "caf\xE9", "caf\xEF\xBF\xBD"},
        {"four-byte characters given to the slot", "",
         "\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5!",
         "\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5",
         "\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5"},
        {"a character across byte 24 given to the slot", "", "abcdefghijklmnopqrstuvw\xE2\x82\xAC",
         "abcdefghijklmnopqrstuvw", "abcdefghijklmnopqrstuvw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        auto effect = tsv::test::make_effect();
        if (c.in_bank.empty()) {
            effect->program(0).set_name(c.set.c_str());
        } else {
            tsv::test::write_file(folder.file("in.xml"), bank_with_name(c.in_bank));
            effect->import_from_xml(folder.file("in.xml"));
        }
        EXPECT_EQ(std::string(effect->program(0).name), c.slot);

        const std::string out = folder.file("out.xml");
        effect->export_to_xml(out, true);
        std::string said;
        EXPECT_TRUE(xmllint_accepts(out, said)) << said;
        auto other = tsv::test::make_effect();
        other->import_from_xml(out);
        EXPECT_EQ(std::string(other->program(0).name), c.back);
    }
}

}  // namespace
