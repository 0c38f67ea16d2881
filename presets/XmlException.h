#pragma once
// Raised by the checked XML access layer: a node or attribute that the reader needs is
// missing, or a text cannot be parsed.
#include <stdexcept>
#include <string>

namespace vx {

class XmlException : public std::runtime_error {
public:
    explicit XmlException(const std::string& what);
};

}  // namespace vx
