#pragma once
// Builds the bank file document from banks: the declaration, then per bank a "Bank"
// element with its "Preset" elements and their "param" elements, in bank order and in the
// byte-wise key order of each preset's parameter entries.
#include <memory>
#include <vector>

#include "presets/GenericPresetBank.h"

namespace vx {

class XmlDocument;

class BankXmlWriter {
public:
    // Empties document, then fills it. Throws XmlException for an entry the file cannot
    // carry: an inner attribute name that is not an XML name, or one named "id".
    static void build(const std::vector<std::unique_ptr<GenericPresetBank>>& banks, XmlDocument& document);
};

}  // namespace vx
