#include <gtest/gtest.h>

#include <tinyxml.h>

#include <random>
#include <string>
#include <vector>

#include "BankFixtures.h"
#include "presets/XmlDocument.h"
#include "presets/XmlException.h"
#include "presets/XmlStructureScanner.h"
#include "presets/XmlTextDecoder.h"

namespace {

using vx::XmlStructureScanner;

// The pieces that steer TinyXML's parser, long values among them.
const std::vector<std::string> pieces = {
    "<a>", "</a>", "<b>", "</b>", "<a/>", "<a x='1'>", "<b y=\"", "'", "\"", ">", "/>", "/", "<", " ", "\n",
    "&#x", "&#", "x1;", "#7;", ";", "&amp;", "&", "<!--", "-->", "--", "<![CDATA[", "]]>", "<!DOCTYPE ",
    "<?xml ", "<?XML version='1'", "?>", "version=", "encoding=", "z=", "=", "text", "\xEF\xBB\xBF",
    "\xC3\xA9", "_", "</", "<Bank name='x'>", "</Bank>", "</a >", std::string(300, 'Q'),
    "<a v='" + std::string(400, 'v') + "' w=\"" + std::string(260, 'w') + "\">"};

int element_depth(const TiXmlNode& node) {
    int deepest = 0;
    for (const TiXmlNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling())
        deepest = std::max(deepest, element_depth(*child));
    return deepest + (node.ToElement() != nullptr ? 1 : 0);
}

// The nesting TinyXML reaches on text (each element is linked into the tree once parsed,
// even when the parse fails inside it), and the scanner's figure for it.
struct Depths {
    int parsed;
    int scanned;
};

Depths depths_of(const std::string& raw) {
    vx::XmlTextDecoder decoded(raw);
    TiXmlDocument document;
    document.Parse(decoded.text().c_str(), nullptr, decoded.encoding());
    return {element_depth(document), XmlStructureScanner::scan(decoded.text(), decoded.encoding(), 1000).deepest};
}

TEST(XmlStructureScanner, CountsTheNestingOfABank) {
    EXPECT_EQ(depths_of(tsv::test::bank_text).scanned, 3);
    EXPECT_EQ(depths_of("<a/><b><c/></b>").scanned, 2);
    EXPECT_EQ(depths_of("<a><!-- &#x--><b></b> x1; --></a>").scanned, 2);  // a comment ends at its first -->
    EXPECT_EQ(depths_of("").scanned, 0);
}

TEST(XmlStructureScanner, StopsCountingPastTheLimit) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    EXPECT_EQ(XmlStructureScanner::scan(deep, TIXML_ENCODING_UTF8, 50).deepest, 51);
}

// Texts where TinyXML keeps elements open that a plain tag counter would see closed.
TEST(XmlStructureScanner, FollowsTheParserWhereItSwallowsEndTags) {
    const std::string cases[] = {
        "<a>&#x</a>x1;<a>&#x</a>x1;<a>&#x</a>x1;<a></a></a></a></a>",         // a reference up to the next ';'
        "<a>&#</a>#5;<a>&#</a>#5;<a></a></a></a>",                          // the decimal form
        "<a b='&#x'/></a>x0;'><a b=\"&#x\"></a>x0;\"><a></a></a></a>",       // the same inside values
        "<a><?xml version='?></a>'?><a><?xml version='></a>'><a></a></a></a></a>",  // a declaration's value
        "<a><\xEF\xBB\xBF" "b></b><c></c></a>",                              // a byte order mark before a name
        "<a><a \xEF\xBB\xBF><a></a></a></a>",                                // ... and between attributes
    };
    for (const std::string& text : cases) {
        Depths d = depths_of(text);
        EXPECT_GE(d.parsed, 2) << text;
        EXPECT_GE(d.scanned, d.parsed) << text;
    }
}

// Random texts built from the pieces that steer TinyXML's parser: the scanner's figure is
// never below the nesting the parser reached.
TEST(XmlStructureScanner, IsNeverBelowTheParserOnRandomTexts) {
    std::mt19937 random(20240611);
    int deepest_seen = 0;
    for (int round = 0; round < 30000; ++round) {
        std::string text;
        int length = 1 + int(random() % 60);
        for (int k = 0; k < length; ++k) text += pieces[random() % pieces.size()];
        Depths d = depths_of(text);
        deepest_seen = std::max(deepest_seen, d.parsed);
        ASSERT_GE(d.scanned, d.parsed) << "text: " << text;
    }
    EXPECT_GE(deepest_seen, 5);  // the texts did nest
}

TEST(XmlStructureScanner, IsNeverBelowTheParserOnDamagedBanks) {
    const std::string bank = tsv::test::bank_text;
    std::mt19937 random(7);
    const char bytes[] = "<>/'\"&#x;!-?= \t\nab";
    for (int round = 0; round < 20000; ++round) {
        std::string text = bank;
        int edits = 1 + int(random() % 6);
        for (int k = 0; k < edits; ++k) {
            std::size_t at = random() % text.size();
            switch (random() % 3) {
            case 0: text[at] = bytes[random() % (sizeof bytes - 1)]; break;
            case 1: text.insert(at, 1, bytes[random() % (sizeof bytes - 1)]); break;
            default: text.erase(at, 1 + random() % 8); break;
            }
            if (text.empty()) text = "<";
        }
        Depths d = depths_of(text);
        ASSERT_GE(d.scanned, d.parsed) << "text: " << text;
    }
}

// A dump of a parsed tree: every node with its kind, value and attributes.
void dump(const TiXmlNode& node, std::string& out) {
    out += std::to_string(node.Type()) + ":" + node.ValueStr();
    if (const TiXmlElement* element = node.ToElement())
        for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next())
            out += " " + a->NameTStr() + "=" + a->ValueStr();
    out += "{";
    for (const TiXmlNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling()) dump(*child, out);
    out += "}";
}

// The document parses to the same tree as TinyXML's own parse of the whole text, though
// long values are set aside while it runs; and fails exactly where that parse fails.
TEST(XmlStructureScanner, SettingLongValuesAsideChangesNoParse) {
    std::mt19937 random(99);
    int long_values_seen = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        int length = 1 + int(random() % 40);
        for (int k = 0; k < length; ++k) text += pieces[random() % pieces.size()];
        vx::XmlTextDecoder decoded(text);
        TiXmlDocument plain;
        plain.Parse(decoded.text().c_str(), nullptr, decoded.encoding());
        long_values_seen += int(XmlStructureScanner::scan(decoded.text(), decoded.encoding(), 1000, 256).long_values.size());

        vx::XmlDocument document;
        try {
            document.parse(text);
        } catch (const vx::XmlException& e) {
            ASSERT_TRUE(plain.Error()) << e.what() << "\ntext: " << text;
            continue;
        }
        ASSERT_FALSE(plain.Error()) << plain.ErrorDesc() << "\ntext: " << text;
        std::string expected, got;
        dump(plain, expected);
        dump(document.native(), got);
        ASSERT_EQ(got, expected) << "text: " << text;
    }
    EXPECT_GT(long_values_seen, 1000);
}

}  // namespace
