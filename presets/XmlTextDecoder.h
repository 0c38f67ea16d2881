#pragma once
// Prepares the bytes of an XML file for the parser: finds the encoding from a byte order
// mark or the declaration, turns UTF-16 into UTF-8, and chooses the parser's character
// mode. Text that claims UTF-8 (or claims nothing) but is not valid UTF-8 is passed
// through byte for byte, so that names written in a legacy 8-bit encoding survive.
#include <string>
#include <string_view>

#include <tinyxml.h>

namespace vx {

class XmlTextDecoder {
public:
    // Throws XmlException for bytes no XML reading can accept: a NUL byte, or UTF-16 that
    // does not decode.
    explicit XmlTextDecoder(std::string_view raw);

    // Zero-terminated and free of NUL bytes.
    const std::string& text() const { return decoded; }
    TiXmlEncoding encoding() const { return mode; }

    static bool is_valid_utf8(std::string_view text);
    // The encoding named by a leading XML declaration; empty when there is none.
    static std::string declared_encoding(std::string_view text);

private:
    std::string decoded;
    TiXmlEncoding mode = TIXML_ENCODING_UTF8;
};

}  // namespace vx
