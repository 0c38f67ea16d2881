/*
 * Turns TinyXML's null results into exceptions or empty optionals, so callers get no null node.
 * Handles are thin pointers, and changes made through one show in every other handle to the same
 * node. Attribute access goes through as_element, which rejects other node kinds.
 */
#include "presets/XmlNode.h"

#include <tinyxml.h>

#include <memory>

#include "presets/XmlException.h"

namespace vx {

namespace {

// ToElement answers null for comments, texts, declarations and the document itself.
TiXmlElement& as_element(TiXmlNode& node) {
    TiXmlElement* element = node.ToElement();
    if (element == nullptr) throw XmlException("node <" + node.ValueStr() + "> is not an element");
    return *element;
}

}  // namespace

bool XmlNode::is_element() const { return node->Type() == TiXmlNode::TINYXML_ELEMENT; }

const std::string& XmlNode::name() const { return node->ValueStr(); }

std::optional<XmlNode> XmlNode::next_sibling() const {
    TiXmlNode* sibling = node->NextSibling();
    if (sibling == nullptr) return std::nullopt;
    return XmlNode(*sibling);
}

// Comments and texts before the first element are skipped.
XmlNode XmlNode::first_child_element() const {
    TiXmlElement* child = node->FirstChildElement();
    if (child == nullptr) throw XmlException("<" + node->ValueStr() + "> has no child element");
    return XmlNode(*child);
}

std::optional<XmlNode> XmlNode::next_sibling_element() const {
    TiXmlElement* sibling = node->NextSiblingElement();
    if (sibling == nullptr) return std::nullopt;
    return XmlNode(*sibling);
}

std::vector<XmlAttribute> XmlNode::attributes() const {
    const TiXmlElement& element = as_element(*node);
    std::vector<XmlAttribute> result;
    // The views point at the attributes in the tree; only the vector is new.
    for (const TiXmlAttribute* a = element.FirstAttribute(); a != nullptr; a = a->Next()) result.emplace_back(*a);
    if (result.empty()) throw XmlException("<" + node->ValueStr() + "> has no attributes");
    return result;
}

XmlNode XmlNode::append_element(const std::string& name) {
    auto element = std::make_unique<TiXmlElement>(name);
    // The document takes ownership of the linked node.
    TiXmlNode* child = node->LinkEndChild(element.release());
    if (child == nullptr) throw XmlException("cannot append <" + name + "> to <" + node->ValueStr() + ">");
    return XmlNode(*child);
}

// Setting a name that is already there replaces its value and keeps its position.
void XmlNode::set_attribute(const std::string& name, const std::string& value) {
    as_element(*node).SetAttribute(name, value);
}

}  // namespace vx
