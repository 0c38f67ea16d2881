/*
 * Hands the message to std::runtime_error, which keeps it for what().
 */
#include "presets/XmlException.h"

namespace vx {

XmlException::XmlException(const std::string& what) : std::runtime_error(what) {}

}  // namespace vx
