#pragma once
// Writes a document as the text of a bank file: the declaration as <?xml version="1.0" ?>,
// then the first top-level element, one element per line, indented by one tab per level,
// childless elements closed with " />", and a line feed after every line. Attribute values
// are enclosed in double quotes, or in single quotes when they hold a double quote; the
// characters & < > " ' are written as entities, and tab, line feed and carriage return as
// &#xNN;. What XML 1.0 cannot carry is not written: other control characters are dropped
// and bytes that are no UTF-8 become U+FFFD, so that every printed text is well-formed.
#include <string>
#include <string_view>

namespace vx {

class XmlDocument;

class XmlPrinter {
public:
    static std::string print(const XmlDocument& document);
    // The escaped form of text, as used inside an attribute value.
    static void append_escaped(std::string& out, std::string_view text);
};

}  // namespace vx
