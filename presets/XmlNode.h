#pragma once
// Checked access to one node of an XmlDocument. The navigation that a reader relies on
// throws XmlException when the node is missing; the optional forms answer "none" instead.
// A handle does not own its node and is valid while the document holds the node.
#include <optional>
#include <string>
#include <vector>

#include "presets/XmlAttribute.h"

class TiXmlNode;

namespace vx {

class XmlNode {
public:
    explicit XmlNode(TiXmlNode& node) : node(&node) {}

    bool is_element() const;
    // The element's tag name (or the text of a comment, text or unknown node).
    const std::string& name() const;

    std::optional<XmlNode> next_sibling() const;
    XmlNode first_child_element() const;  // throws when there is no child element
    std::optional<XmlNode> next_sibling_element() const;

    // The element's attributes in document order; throws when it has none.
    std::vector<XmlAttribute> attributes() const;

    // Building: a new last child element, and attributes in the order they are set.
    XmlNode append_element(const std::string& name);
    void set_attribute(const std::string& name, const std::string& value);

    TiXmlNode& native() const { return *node; }

private:
    TiXmlNode* node;
};

}  // namespace vx
