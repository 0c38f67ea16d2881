#pragma once
// An XML document over TinyXML: built node by node for writing, or parsed from a text.
// Parsing is all or nothing: a text that is too large, nested too deeply, of too many
// nodes or attributes, or not well formed raises XmlException and leaves the document
// as it was. The size, depth and counts are checked before the document is built.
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
    // A bank holds a few thousand nodes and attributes; these bounds keep the document
    // of any text under max_text_size to a small multiple of the text's own size.
    static constexpr std::size_t max_nodes = 65536;
    static constexpr std::size_t max_attributes = 262144;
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
