// The written bank file read by other XML parsers: libxml2's xmllint and Python's
// xml.etree (expat). They must see the same elements and attribute values as our model.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "BankFixtures.h"
#include "presets/BankFile.h"
#include "tests/support/ScratchFolder.h"

namespace {

using tsv::test::ScratchFolder;

// The status is what pclose returns, so 0 means that the command ran and exited with 0; -1 stays
// when no pipe could be opened.
struct Output {
    int status;
    std::string text;
};

Output run(const std::string& command) {
    Output out{-1, {}};
    // Error output is merged into the text, so a failed check can show what the tool complained
    // about.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, n);
    out.status = ::pclose(pipe);
    return out;
}

// The unsigned char matters: a negative char would index before the start of digits. The byte 0xC3
// gives "c3".
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// One line per element in document order: depth, tag, then name=value pairs in document
// order, names and values as hex of their UTF-8 bytes.
const char* const tree_dump = R"PY(
import sys, xml.etree.ElementTree as ET
def walk(e, depth):
    parts = [str(depth), e.tag] + [k.encode().hex() + '=' + v.encode().hex() for k, v in e.attrib.items()]
    print(' '.join(parts))
    for child in e:
        walk(child, depth + 1)
walk(ET.parse(sys.argv[1]).getroot(), 0)
)PY";

// Has to match the print in tree_dump exactly: line(0, "Bank", {{"name", "x"}}) gives "0 Bank
// 6e616d65=78" and a line feed. Thanks to the hex, spaces and line feeds in a value cannot be
// taken for separators.
std::string line(int depth, const std::string& tag, const std::vector<std::pair<std::string, std::string>>& attributes) {
    std::string out = std::to_string(depth) + " " + tag;
    for (const auto& [name, value] : attributes) out += " " + hex(name) + "=" + hex(value);
    return out + "\n";
}

TEST(BankInterop, OtherParsersSeeTheElementsAndValuesWeWrote) {
    vx::PresetManager manager;
    manager.banks.clear();
    manager.banks.push_back(tsv::test::make_bank());
    auto& preset = *manager.banks[0]->presets[0];
    // Both kinds of quotes, markup characters, and characters of two and three bytes in one name.
    preset.name = "say \"hi\", it's <caf\xC3\xA9> & \xE2\x82\xAC";
    preset.params["Bitmap R"]["base64"] = "iVBORw0KGgo+/=";
    // The text that looks like entities has to arrive literally, not as "A" and "&". Tab and line
    // feed survive only as character references, because a parser turns raw ones in an attribute
    // into spaces.
    preset.params["quoted"]["value"] = "&#x41; &amp; \"both\" 'quotes'\ttab\nline";

    ScratchFolder folder;
    std::string path = folder.file("bank.xml");
    vx::BankFile::write_replacing(path, tsv::test::written_text(manager));

    Output lint = run("xmllint --noout '" + path + "'");
    EXPECT_EQ(lint.status, 0) << lint.text;

    std::string script = folder.file("dump.py");
    tsv::test::write_file(script, tree_dump);
    Output tree = run("python3 '" + script + "' '" + path + "'");
    // Stops here on failure, since the output would then be an error message and no tree to
    // compare.
    ASSERT_EQ(tree.status, 0) << tree.text;

    std::string expected;
    const auto& bank = *manager.banks[0];
    expected += line(0, "Bank", {{"name", bank.name}, {"modified", bank.modified}, {"author", bank.author}});
    for (const auto& p : bank.presets) {
        // The three empty attributes are expected too: the writer puts them in the file even when
        // they have no value.
        expected += line(1, "Preset", {{"name", p->name}, {"plugin", p->plugin}, {"plugin-version", p->plugin_version},
                                       {"group", ""}, {"sub-group", ""}, {"modified", p->modified},
                                       {"tuning-map", ""}});
        // The dump keeps document order, so this loop also checks that params are written in the
        // order of the map, with the id before the other attributes.
        for (const auto& [id, attributes] : p->params) {
            std::vector<std::pair<std::string, std::string>> all{{"id", id}};
            for (const auto& a : attributes) all.push_back(a);
            expected += line(2, "param", all);
        }
    }
    EXPECT_EQ(tree.text, expected);
}

}  // namespace
