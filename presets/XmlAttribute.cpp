/*
 * Returns references to TinyXML's own strings, so reading copies no text.
 */
#include "presets/XmlAttribute.h"

#include <tinyxml.h>

namespace vx {

const std::string& XmlAttribute::name() const { return attribute->NameTStr(); }

const std::string& XmlAttribute::value() const { return attribute->ValueStr(); }

}  // namespace vx
