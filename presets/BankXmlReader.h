#pragma once
// Reads a bank from a parsed document: the first top-level element whose name begins with
// "Bank", every child element of it as a preset, every child element of a preset as a
// parameter entry. A bank, preset or parameter element without attributes, and a bank or
// preset element without child elements, is an error.
#include <memory>
#include <string_view>

#include "presets/GenericPresetBank.h"

namespace vx {

class XmlDocument;

class BankXmlReader {
public:
    // Throws XmlException when a node or attribute the bank needs is missing.
    static std::unique_ptr<GenericPresetBank> read(XmlDocument& document);
    // Parses text and reads its bank. Every failure of the text, whatever its bytes, is a
    // PresetException "Load failed" that says why.
    static std::unique_ptr<GenericPresetBank> read_text(std::string_view text);
};

}  // namespace vx
