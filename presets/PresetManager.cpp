/*
 * Moves preset banks between the object model and an XML document, and that document to and from
 * text. An export calls build_xml and then document_text; an import calls parse_text and then
 * build_from_xml. Lower-level errors leave as PresetException with their text as the detail.
 */
#include "presets/PresetManager.h"

#include "presets/BankXmlReader.h"
#include "presets/BankXmlWriter.h"
#include "presets/PresetException.h"
#include "presets/XmlException.h"
#include "presets/XmlPrinter.h"

namespace vx {

PresetManager& PresetManager::instance() {
    static PresetManager manager;
    return manager;
}

PresetManager::PresetManager() { banks.push_back(std::make_unique<GenericPresetBank>()); }

void PresetManager::clear() {
    current_preset = nullptr;
    banks.clear();
}

void PresetManager::build_xml() {
    try {
        BankXmlWriter::build(banks, document);
    } catch (const std::exception& e) {
        throw PresetException(PresetException::save_failed, e.what());
    }
}

void PresetManager::build_from_xml() {
    std::unique_ptr<GenericPresetBank> bank;
    try {
        bank = BankXmlReader::read(document);
    } catch (const XmlException& e) {
        throw PresetException(PresetException::load_failed, e.what());
    }
    // The bank and its presets live on the heap, so this pointer stays valid when the bank moves
    // into the list.
    GenericPreset* last = bank->presets.empty() ? nullptr : bank->presets.back().get();
    banks.push_back(std::move(bank));
    current_bank = 0;
    current_preset = last;
}

std::string PresetManager::document_text() const { return XmlPrinter::print(document); }

void PresetManager::parse_text(std::string_view text) {
    // Parsing into a local document and swapping afterwards keeps the old one when the parse
    // throws.
    XmlDocument parsed;
    try {
        parsed.parse(text);
    } catch (const XmlException& e) {
        throw PresetException(PresetException::load_failed, e.what());
    }
    document.swap(parsed);
}

}  // namespace vx
