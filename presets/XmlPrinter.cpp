/*
 * Writes a document as text: the first declaration, then the first top-level element with its
 * subtree, one node per line and indented by tabs. print walks the top level, print_node recurses
 * through the children, and attributes and text nodes pass through append_escaped. Output is
 * appended to one string throughout, so no partial texts are joined.
 */
#include "presets/XmlPrinter.h"

#include <tinyxml.h>

#include "presets/Utf8Text.h"
#include "presets/XmlDocument.h"

namespace vx {

namespace {

// A value holding a double quote is put in single quotes. Both kinds are escaped inside as well,
// so a"b is written as 'a&quot;b'.
void append_attribute(std::string& out, std::string_view name, std::string_view value) {
    char quote = value.find('"') == std::string_view::npos ? '"' : '\'';
    out += ' ';
    XmlPrinter::append_escaped(out, name);
    out += '=';
    out += quote;
    XmlPrinter::append_escaped(out, value);
    out += quote;
}

void print_declaration(std::string& out, const TiXmlDeclaration& declaration) {
    out += "<?xml";
    // Skips empty parts: version 1.0 with no other part gives <?xml version="1.0" ?>.
    auto part = [&](const char* name, std::string_view value) {
        if (!value.empty()) append_attribute(out, name, value);
    };
    part("version", declaration.Version());
    part("encoding", declaration.Encoding());
    part("standalone", declaration.Standalone());
    out += " ?>\n";
}

// Writes its own indentation and line end, so a caller adds neither. Recursion is as deep as the
// tree.
void print_node(std::string& out, const TiXmlNode& node, int depth) {
    out.append(std::size_t(depth), '\t');
    switch (node.Type()) {
    case TiXmlNode::TINYXML_ELEMENT: {
        const TiXmlElement& element = *node.ToElement();
        out += '<';
        out += element.ValueStr();
        for (const TiXmlAttribute* a = element.FirstAttribute(); a != nullptr; a = a->Next())
            append_attribute(out, a->NameTStr(), a->ValueStr());
        // A childless element closes itself and must return here, or a separate end tag would
        // follow.
        if (element.FirstChild() == nullptr) {
            out += " />\n";
            return;
        }
        out += ">\n";
        for (const TiXmlNode* child = element.FirstChild(); child != nullptr; child = child->NextSibling())
            print_node(out, *child, depth + 1);
        out.append(std::size_t(depth), '\t');
        out += "</";
        out += element.ValueStr();
        out += ">\n";
        return;
    }
    case TiXmlNode::TINYXML_TEXT:
        XmlPrinter::append_escaped(out, node.ValueStr());
        out += '\n';
        return;
    case TiXmlNode::TINYXML_COMMENT:
        out += "<!--" + node.ValueStr() + "-->\n";
        return;
    default:
        out += '<' + node.ValueStr() + ">\n";
        return;
    }
}

}  // namespace

void XmlPrinter::append_escaped(std::string& out, std::string_view original) {
    // Only what XML 1.0 can carry is written: bytes that are no UTF-8 become U+FFFD,
    // and control characters other than tab, line feed and carriage return are dropped.
    std::string safe;
    // `text` may come to view `safe`, so `safe` is declared first and outlives it.
    std::string_view text = original;
    for (char c : original) {
        const auto u = static_cast<unsigned char>(c);
        // Printable ASCII needs no filtering, so the copy is made only once a control or non-ASCII
        // byte turns up.
        if (u < 0x20 || u >= 0x80) {
            safe = Utf8Text::xml_safe(original);
            text = safe;
            break;
        }
    }
    // Start of the run not yet written. For a<b, the run "a" goes out at i = 1, then the entity,
    // then plain_from is 2 and the final append writes "b".
    std::size_t plain_from = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char* entity = nullptr;
        switch (c) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '"': entity = "&quot;"; break;
        case '\'': entity = "&apos;"; break;
        default:
            // The cast matters: where char is signed, UTF-8 bytes would be negative and end up as
            // numeric references. The continue goes on with the for loop, leaving the run open.
            if (static_cast<unsigned char>(c) >= 32) continue;
        }
        out.append(text, plain_from, i - plain_from);
        if (entity != nullptr) {
            out += entity;
        } else {
            static const char digits[] = "0123456789ABCDEF";
            // What gets here is tab, line feed or carriage return; a tab becomes &#x09;, which
            // keeps it from being normalized to a space when an attribute is read back.
            auto u = static_cast<unsigned char>(c);
            out += "&#x";
            out += digits[u >> 4];
            out += digits[u & 15];
            out += ';';
        }
        plain_from = i + 1;
    }
    out.append(text, plain_from, text.size() - plain_from);
}

std::string XmlPrinter::print(const XmlDocument& document) {
    std::string out;
    bool declaration_done = false;
    // Top-level comments are passed over, and a document without nodes gives an empty text.
    for (const TiXmlNode* node = document.native().FirstChild(); node != nullptr; node = node->NextSibling()) {
        if (const TiXmlDeclaration* declaration = node->ToDeclaration()) {
            if (!declaration_done) print_declaration(out, *declaration);
            declaration_done = true;
        } else if (node->ToElement() != nullptr) {
            print_node(out, *node, 0);
            break;  // a bank file holds one bank
        }
    }
    return out;
}

}  // namespace vx
