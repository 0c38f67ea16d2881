#pragma once
// An XML document over TinyXML: built node by node for writing, or parsed from a text.
// Parsing is all or nothing: a text that is too large, nested too deeply or not well
// formed raises XmlException and leaves the document as it was.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "presets/XmlNode.h"

class TiXmlDocument;

namespace vx {

class XmlDocument {
public:
    static constexpr std::size_t max_text_size = std::size_t(256) << 20;
    // Far beyond the three levels of a bank, far below what the parser's recursion can take.
    static constexpr int max_nesting = 200;
    // Attribute values from this length on (bitmap texts) are set aside while parsing.
    static constexpr std::size_t long_value_length = 256;

    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    void swap(XmlDocument& other) noexcept;

    // Removes every node.
    void clear();
    // Appends <?xml ... ?>; empty texts are left out.
    void append_declaration(const std::string& version, const std::string& encoding, const std::string& standalone);
    XmlNode append_element(const std::string& name);

    void parse(std::string_view text);

    XmlNode first_child();  // throws when the document is empty

    const TiXmlDocument& native() const { return *document; }

private:
    std::unique_ptr<TiXmlDocument> document;
};

}  // namespace vx
