/*
 * Feeds texts to BankXmlReader and checks the bank that comes out or the reason given for refusing
 * it. Good texts come from the fixture, from PresetManager's own writer and from hand-made
 * variants; bad ones are cut-off banks and a table of named cases. The last test drives
 * PresetManager in its two steps, parse_text for the document and build_from_xml for the banks,
 * and checks that a failure in either keeps the earlier state.
 */
#include <gtest/gtest.h>

#include <string>

#include "BankFixtures.h"
#include "presets/BankXmlReader.h"
#include "presets/PresetException.h"
#include "presets/PresetManager.h"
#include "presets/XmlDocument.h"

namespace {

using tsv::test::bank_text;
using vx::BankXmlReader;
using vx::GenericPresetBank;
using vx::PresetException;
using vx::PresetManager;

std::unique_ptr<GenericPresetBank> read(const std::string& text) { return BankXmlReader::read_text(text); }

// The detail of the "Load failed" that reading text raises, or a failure when it reads.
std::string load_failure(const std::string& text) {
    try {
        read(text);
    } catch (const PresetException& e) {
        EXPECT_STREQ(e.what(), "Load failed");
        return e.get_detail();
    }
    // Cut to 200 characters because some of the texts are huge.
    ADD_FAILURE() << "read without error: " << text.substr(0, 200);
    return {};
}

// A preset that reads without error, so a case built around it fails only for what surrounds it.
const char* const one_preset = "<Preset name='a'><param id='Mix' value='1'/></Preset>";

TEST(BankXmlRead, ReadsWhatTheWriterWrote) {
    auto bank = read(bank_text);
    EXPECT_EQ(bank->name, "Default");
    EXPECT_EQ(bank->author, "-");
    EXPECT_EQ(bank->modified, "2009-Mar-07 14:05:09");
    ASSERT_EQ(bank->presets.size(), 2u);
    const auto& init = *bank->presets[0];
    EXPECT_EQ(init.name, "Init");
    EXPECT_EQ(init.plugin, "Tessivar");
    EXPECT_EQ(init.plugin_version, "1.5");
    EXPECT_EQ(init.modified, "2009-Mar-07 14:05:10");
    EXPECT_EQ(init.params, tsv::test::make_bank()->presets[0]->params);
    EXPECT_EQ(bank->presets[1]->params.at("Mix").at("value"), "1");

    PresetManager manager;
    // Only the first bank is written as text, so the manager's initial bank has to go before the
    // one just read is added.
    manager.banks.clear();
    manager.banks.push_back(std::move(bank));
    EXPECT_EQ(tsv::test::written_text(manager), bank_text);
}

TEST(BankXmlRead, ValuesComeBackAsXmlCanCarryThem) {
    // What XML 1.0 cannot carry is not written: bytes that are no UTF-8 come back as
    // U+FFFD, other control characters than tab, line feed and return are dropped.
    const struct {
        // The two differ only where XML cannot carry the value. Each stray byte becomes its own
        // U+FFFD, so the cut-off "\xE2\x82" gives two, while the three-byte forms of U+FFFE,
        // U+FFFF and a surrogate give one each. Of the bytes 01, 1F and 7F only 7F is left.
        std::string value, back;
    } cases[] = {
        {"say \"hi\" it's", "say \"hi\" it's"},
        {"a<b>&c;", "a<b>&c;"},
        {"&#x41; &amp;", "&#x41; &amp;"},
        {"tab\tnew\nline\rcr", "tab\tnew\nline\rcr"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xF0\x9F\x8E\xB5 \xE2\x82\xAC", "\xF0\x9F\x8E\xB5 \xE2\x82\xAC"},
        {" lead and trail ", " lead and trail "},
        {"caf\xE9", "caf\xEF\xBF\xBD"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::string("\x01\x1F\x7F", 3), "\x7F"},
        {"bell\a esc\x1B[2J", "bell esc[2J"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& [value, back] : cases) {
        SCOPED_TRACE(value);
        PresetManager manager;
        // The same value goes in four places: bank name, preset name, param id and attribute
        // value. Names and ids must follow the same rules as values.
        manager.banks[0]->name = value;
        auto preset = tsv::test::make_preset(value);
        preset->params[value]["value"] = value;
        manager.banks[0]->presets.push_back(std::move(preset));
        auto bank = read(tsv::test::written_text(manager));
        EXPECT_EQ(bank->name, back);
        EXPECT_EQ(bank->presets[0]->name, back);
        // Looked up by back, not by value, because the id has been changed in the same way.
        EXPECT_EQ(bank->presets[0]->params.at(back).at("value"), back);
    }
}

TEST(BankXmlRead, EveryTruncationOfABankIsLoadFailed) {
    // The lengths tried run from 0, the empty text, to size - 2, which lacks just the last '>' and
    // the line feed.
    const std::string text = bank_text;
    // Everything up to the last '>' is needed; only the closing line feed may go.
    for (std::size_t n = 0; n + 1 < text.size(); ++n) {
        SCOPED_TRACE(n);
        load_failure(text.substr(0, n));
    }
    EXPECT_EQ(read(text.substr(0, text.size() - 1))->presets.size(), 2u);
}

// The field what also becomes part of the test's name, so it has to stay unique after the
// replacement of characters further down.
struct BadBank {
    const char* what;
    std::string text;
    const char* detail;  // a part of the reason given
};

class BankXmlReadFailure : public ::testing::TestWithParam<BadBank> {};

TEST_P(BankXmlReadFailure, IsLoadFailedWithAReason) {
    EXPECT_NE(load_failure(GetParam().text).find(GetParam().detail), std::string::npos);
}

// The string lengths given keep NUL bytes in the text. For "NUL byte", 16 is the 15 characters of
// the tag and one NUL. For "odd UTF-16", 7 takes in the literal's own closing NUL, which leaves
// half a unit at the end. In "unpaired surrogate" the unit D800 is followed by '<' instead of a
// low surrogate.
INSTANTIATE_TEST_SUITE_P(
    Texts, BankXmlReadFailure,
    ::testing::Values(
        BadBank{"empty", "", "well-formed"}, BadBank{"blank", " \n\t ", "well-formed"},
        BadBank{"declaration only", "<?xml version=\"1.0\" ?>\n", "no Bank element"},
        BadBank{"lower-case bank", std::string("<bank name='x'>") + one_preset + "</bank>", "no Bank element"},
        BadBank{"name that begins with Bank", std::string("<Bankrupt name='x'>") + one_preset + "</Bankrupt>",
                "no Bank element"},
        BadBank{"plural", std::string("<Banks name='x'>") + one_preset + "</Banks>", "no Bank element"},
        BadBank{"too many elements",
                [] {
                    // An element without attributes in this place is an error of its own, so the
                    // reason expected here also shows that the node limit is applied first.
                    std::string s = "<Bank name='x'><Preset name='a'>";
                    for (int i = 0; i < 70000; ++i) s += "<p/>";
                    return s + "</Preset></Bank>";
                }(),
                "XML nodes"},
        BadBank{"too many attributes",
                [] {
                    // 3000 elements with 100 attributes each make 300000 attributes, but far fewer
                    // elements than the case above, so the attribute count has to be the reason.
                    // The names a0 to a99 differ because XML forbids the same attribute twice in
                    // one element.
                    std::string s = "<Bank name='x'><Preset name='a'>";
                    for (int i = 0; i < 3000; ++i) {
                        s += "<p";
                        for (int a = 0; a < 100; ++a) s += " a" + std::to_string(a) + "=''";
                        s += "/>";
                    }
                    return s + "</Preset></Bank>";
                }(),
                "attributes"},
        BadBank{"bank without attributes", std::string("<Bank>") + one_preset + "</Bank>", "no attributes"},
        BadBank{"bank without presets", "<Bank name='x' />", "no child element"},
        BadBank{"bank with text only", "<Bank name='x'>text</Bank>", "no child element"},
        BadBank{"preset without attributes", "<Bank name='x'><Preset><param id='a' value='1'/></Preset></Bank>",
                "no attributes"},
        BadBank{"preset without params", "<Bank name='x'><Preset name='a'/></Bank>", "no child element"},
        BadBank{"param without attributes", "<Bank name='x'><Preset name='a'><param/></Preset></Bank>",
                "no attributes"},
        BadBank{"wrong end tag", std::string("<Bank name='x'>") + one_preset + "</Bnak>", "well-formed"},
        BadBank{"unquoted quote", "<Bank name='x'><Preset name=a\"b><param id='a' value='1'/></Preset></Bank>",
                "well-formed"},
        BadBank{"NUL byte", std::string("<Bank name='x'>\0", 16) + one_preset + "</Bank>", "NUL"},
        BadBank{"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "NUL"},
        BadBank{"odd UTF-16", std::string("\xFF\xFE<\0B\0", 7), "UTF-16"},
        BadBank{"unpaired surrogate", std::string("\xFF\xFE\x00\xD8<\0", 6), "UTF-16"},
        BadBank{"nested too deep",
                [] {
                    // None of these elements is closed, and there are more of them than in the
                    // node limit case. The reason must still be the depth, so the nesting has to
                    // be checked before either of the other two is reported.
                    std::string s = "<Bank name='x'><Preset name='a'><param id='a'>";
                    for (int i = 0; i < 100000; ++i) s += "<d>";
                    return s;
                }(),
                "nested"}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores: "lower-case bank" becomes
        // "lower_case_bank". The cast is needed because isalnum is undefined for negative values.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(BankXmlRead, TextOverTheSizeLimitIsRefusedUnread) {
    // Blanks alone would be refused as not well-formed, so the size in the reason shows that the
    // limit is checked before parsing.
    std::string text(vx::XmlDocument::max_text_size + 1, ' ');
    EXPECT_NE(load_failure(text).find("256 MiB"), std::string::npos);
}

TEST(BankXmlRead, AcceptsWhatAnXmlReaderMayMeet) {
    // The closing '>' is left off here and added at each use.
    const std::string tail = std::string(one_preset) + "</Bank";
    EXPECT_EQ(read("<?xml version='1.0'?><!-- saved by hand --><?app ignore me?>\n<Bank name='x'>" + tail + ">")->name,
              "x");
    // Strict XML allows one root element; this reader passes over others until it finds a Bank.
    EXPECT_EQ(read("<Other a='1'/><Bank name='second'>" + tail + ">")->name, "second");

    // Elements below the bank count by their place, not by their tag: Thing is read as a preset
    // and p as a param. Text, comments and whatever lies inside a param are ignored.
    auto bank = read(
        "<Bank name='x'>\n  some text <!-- c -->\n"
        "  <Thing name='any element' author='me' group='g' sub-group='s' tuning-map='t'>\n"
        "    <p value='no id'/>\n"
        "    <param id='Mix' value='1' base64='first'><deeper id='ignored' value='9'/></param>\n"
        "    <param id='Mix' base64='second'/>\n"
        "  </Thing>\n</Bank>");
    EXPECT_EQ(bank->modified, "");
    EXPECT_EQ(bank->author, "");
    ASSERT_EQ(bank->presets.size(), 1u);
    const auto& preset = *bank->presets[0];
    EXPECT_EQ(preset.name, "any element");
    EXPECT_EQ(preset.author, "me");
    EXPECT_EQ(preset.group, "g");
    EXPECT_EQ(preset.sub_group, "s");
    EXPECT_EQ(preset.tuning_map, "t");
    EXPECT_EQ(preset.plugin, "");
    EXPECT_EQ(preset.modified, "");
    // A param without an id is kept under the empty id. Two params with the same id are merged:
    // the second replaces base64 "first" with "second", and the value "1" of the first stays.
    EXPECT_EQ(preset.params,
              (vx::GenericPreset::Params{{"", {{"value", "no id"}}}, {"Mix", {{"value", "1"}, {"base64", "second"}}}}));
}

TEST(BankXmlRead, DecodesEntitiesAndFindsTheEncoding) {
    auto value_of = [](const std::string& text) { return read(text)->presets[0]->params.at("v").at("value"); };
    const std::string utf8 = "<Bank name='x'><Preset name='a'><param id='v' value='&amp;&lt;&gt;&quot;&apos;"
                             "&#x41;&#66;&#xE9;\xE2\x82\xAC'/></Preset></Bank>";
    // The references &#x41; and &#66; give A and B, and &#xE9; becomes the two UTF-8 bytes C3 A9.
    // A byte order mark in front changes nothing.
    EXPECT_EQ(value_of(utf8), "&<>\"'AB\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(value_of("\xEF\xBB\xBF" + utf8), "&<>\"'AB\xC3\xA9\xE2\x82\xAC");

    // UTF-16 with a byte order mark, both byte orders.
    std::u16string wide = u"<?xml version='1.0' encoding='UTF-16'?><Bank name='x'><Preset name='a'>"
                          u"<param id='v' value='\u00e9\U0001F3B5'/></Preset></Bank>";
    for (bool big : {false, true}) {
        std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
        for (char16_t c : wide) {
            // U+1F3B5 takes two units, D83C and DFB5, so its bytes are D8 3C DF B5 in big-endian
            // order and 3C D8 B5 DF in little-endian. The reader has to join them into the one
            // character F0 9F 8E B5.
            char hi = char(c >> 8), lo = char(c & 0xFF);
            bytes += big ? std::string{hi, lo} : std::string{lo, hi};
        }
        EXPECT_EQ(value_of(bytes), "\xC3\xA9\xF0\x9F\x8E\xB5");
    }

    // Bytes that are not UTF-8 pass through, whether undeclared or declared as another encoding.
    EXPECT_EQ(value_of("<Bank name='x'><Preset name='a'><param id='v' value='caf\xE9'/></Preset></Bank>"),
              "caf\xE9");
    // Declared (or defaulted) UTF-8 that is not: read byte for byte, not as a broken sequence
    // that swallows the quote after it.
    EXPECT_EQ(value_of("<?xml version='1.0'?><Bank name='x'><Preset name='a'><param id='v' value='\xE9'/>"
                       "</Preset></Bank>"),
              "\xE9");
    // With this encoding declared, the reference gives the single byte E9, like the raw byte
    // beside it, and not C3 A9 as in the UTF-8 text above.
    EXPECT_EQ(value_of("<?xml version='1.0' encoding='ISO-8859-1'?><Bank name='x'><Preset name='a'>"
                       "<param id='v' value='\xE9&#xE9;'/></Preset></Bank>"),
              "\xE9\xE9");
}

TEST(PresetManagerXml, FailedReadsLeaveTheManagerAsItWas) {
    PresetManager manager;
    manager.clear();
    // parse_text only takes in the document; the banks appear with build_from_xml.
    manager.parse_text(bank_text);
    manager.build_from_xml();
    ASSERT_EQ(manager.banks.size(), 1u);
    EXPECT_EQ(manager.current_bank, 0);
    ASSERT_NE(manager.current_preset, nullptr);
    // After a build the current preset is the last one read.
    EXPECT_EQ(manager.current_preset->name, "Dark");

    EXPECT_THROW(manager.parse_text("<Bank name='broken'><Preset"), PresetException);
    EXPECT_EQ(manager.document_text(), bank_text);  // the document of the last good parse

    // Well-formed, so the parse succeeds and replaces the document; the build then fails because
    // the preset has no params. The old banks must outlive that failure, as current_preset still
    // points into them.
    manager.parse_text("<Bank name='x'><Preset name='a'/></Bank>");
    EXPECT_THROW(manager.build_from_xml(), PresetException);
    EXPECT_EQ(manager.banks.size(), 1u);
    EXPECT_EQ(manager.current_preset->name, "Dark");
}

}  // namespace
