#pragma once
// A read-only view of one attribute of a parsed or built element. It refers into the
// document and is valid while the element is.
#include <string>

class TiXmlAttribute;

namespace vx {

class XmlAttribute {
public:
    explicit XmlAttribute(const TiXmlAttribute& attribute) : attribute(&attribute) {}

    const std::string& name() const;
    const std::string& value() const;

private:
    const TiXmlAttribute* attribute;
};

}  // namespace vx
