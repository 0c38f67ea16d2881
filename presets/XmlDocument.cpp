/*
 * Wraps a TinyXML document that is either built by appending nodes or replaced by a parse. A parse
 * decodes the text, scans it against the limits, cuts long attribute values out, lets TinyXML
 * parse the shortened text and then puts the values back. The finished tree replaces the old one
 * only as the last step, so a throw on the way leaves the old one in place.
 */
#include "presets/XmlDocument.h"

#include <tinyxml.h>

#include "presets/XmlException.h"
#include "presets/XmlStructureScanner.h"
#include "presets/XmlTextDecoder.h"

namespace vx {

XmlDocument::XmlDocument() : document(std::make_unique<TiXmlDocument>()) {}
// Defined here because unique_ptr needs the complete TiXmlDocument to delete it, and the header
// only declares that type.
XmlDocument::~XmlDocument() = default;

// Only the owning pointers change places; node handles stay valid and follow their tree to the
// other object.
void XmlDocument::swap(XmlDocument& other) noexcept { document.swap(other.document); }

void XmlDocument::clear() { document->Clear(); }

void XmlDocument::append_declaration(const std::string& version, const std::string& encoding,
                                     const std::string& standalone) {
    auto declaration = std::make_unique<TiXmlDeclaration>(version, encoding, standalone);
    // The document takes ownership of every linked node.
    if (document->LinkEndChild(declaration.release()) == nullptr) throw XmlException("cannot append the declaration");
}

XmlNode XmlDocument::append_element(const std::string& name) { return XmlNode(*document).append_element(name); }

namespace {

using Span = XmlStructureScanner::Span;

// Gives the element attributes whose values were set aside their values again, walking
// the elements and their attributes in document order as the scan counted them.
class ValueRestorer {
public:
    // Keeps references to the text and the spans, so both must outlive the restorer.
    ValueRestorer(std::string_view text, const std::vector<Span>& values) : text(text), values(values) {}

    void restore(TiXmlNode& node) {
        if (TiXmlElement* element = node.ToElement()) {
            // `attribute` counts across the whole document, not per element. With spans for
            // attributes 2 and 5, the walk fills attribute 2 from values[0], then waits for 5.
            // This needs the spans in ascending order.
            for (TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next(), ++attribute) {
                if (next < values.size() && values[next].attribute == attribute) {
                    a->SetValue(std::string(text.substr(values[next].offset, values[next].length)));
                    ++next;
                }
            }
        }
        for (TiXmlNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling()) restore(*child);
    }

private:
    std::string_view text;
    const std::vector<Span>& values;
    std::size_t next = 0;
    std::size_t attribute = 0;
};

}  // namespace

void XmlDocument::parse(std::string_view text) {
    if (text.size() > max_text_size) throw XmlException("the text is larger than 256 MiB");
    XmlTextDecoder decoded(text);
    // The spans of the scan are offsets into this decoded text, not into the argument, and
    // `decoded` must live as long as they are used.
    const std::string& full = decoded.text();
    const TiXmlEncoding encoding = decoded.encoding();

    // Long values are parsed as empty ones and put back afterwards.
    XmlStructureScanner::Result scan = XmlStructureScanner::scan(full, encoding, max_nesting, long_value_length);
    // The restoring walk recurses once per level, so the depth has to be bounded before a tree
    // exists.
    if (scan.deepest > max_nesting)
        throw XmlException("elements are nested more than " + std::to_string(max_nesting) + " deep");
    if (scan.nodes > max_nodes)
        throw XmlException("the text holds more than " + std::to_string(max_nodes) + " XML nodes");
    if (scan.attributes > max_attributes)
        throw XmlException("the text holds more than " + std::to_string(max_attributes) + " attributes");

    std::string reduced;
    if (!scan.long_values.empty()) {
        reduced.reserve(full.size() / 8);
        std::size_t from = 0;
        // Copies what lies between the long values: a value at offset 10 of length 300 leaves
        // bytes 0 to 9, and copying resumes at 310.
        for (const Span& value : scan.long_values) {
            reduced.append(full, from, value.offset - from);
            from = value.offset + value.length;
        }
        reduced.append(full, from, std::string::npos);
    }

    auto parsed = std::make_unique<TiXmlDocument>();
    parsed->SetTabSize(0);  // no line counting on the way; an error's place is found below
    parsed->Parse(scan.long_values.empty() ? full.c_str() : reduced.c_str(), nullptr, encoding);
    if (parsed->Error()) {
        // Positions in the shortened text would not match the caller's, so the full text is parsed
        // again just to find the place. If that parse reports no error, the first report is used.
        TiXmlDocument located;
        located.Parse(full.c_str(), nullptr, encoding);
        const TiXmlDocument& report = located.Error() ? located : *parsed;
        throw XmlException(std::string("not well-formed XML (") + report.ErrorDesc() + ", line " +
                           std::to_string(report.ErrorRow()) + ", column " + std::to_string(report.ErrorCol()) + ")");
    }
    if (!scan.long_values.empty()) ValueRestorer(full, scan.long_values).restore(*parsed);
    document = std::move(parsed);
}

// This may be a declaration or comment, not necessarily an element.
XmlNode XmlDocument::first_child() {
    TiXmlNode* child = document->FirstChild();
    if (child == nullptr) throw XmlException("the document is empty");
    return XmlNode(*child);
}

}  // namespace vx
