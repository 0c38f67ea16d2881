/*
 * Fills the document from the top down: each append returns a node that then takes its attributes
 * and its own children. Null banks and presets are skipped without a trace in the output. Names
 * are checked during the walk, after the old content is gone, so an exception leaves the document
 * partly built and the caller must not save it.
 */
#include "presets/BankXmlWriter.h"

#include <cctype>

#include "presets/XmlDocument.h"
#include "presets/XmlException.h"

namespace vx {

namespace {

// Names the reader gives back as they were written: a letter, '_' or a byte from 0x80 on,
// then also digits and - . :
bool is_attribute_name(const std::string& name) {
    if (name.empty()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        // Bytes from 0x80 on pass without being decoded, so UTF-8 letters are accepted. The cast
        // to unsigned char keeps the argument of isalpha and isdigit in their valid range.
        bool ok = c >= 0x80 || std::isalpha(c) || c == '_';
        // The wider set applies from the second byte on: "x-1" passes, "-x" and "1x" fail at the
        // first.
        if (i > 0) ok = ok || std::isdigit(c) || c == '-' || c == '.' || c == ':';
        if (!ok || c == 0x7F) return false;
    }
    return true;
}

}  // namespace

void BankXmlWriter::build(const std::vector<std::unique_ptr<GenericPresetBank>>& banks, XmlDocument& document) {
    document.clear();
    document.append_declaration("1.0", "", "");
    for (const auto& bank : banks) {
        if (!bank) continue;
        XmlNode bank_element = document.append_element("Bank");
        bank_element.set_attribute("name", bank->name);
        bank_element.set_attribute("modified", bank->modified);
        bank_element.set_attribute("author", bank->author);
        for (const auto& preset : bank->presets) {
            if (!preset) continue;
            XmlNode preset_element = bank_element.append_element("Preset");
            preset_element.set_attribute("name", preset->name);
            preset_element.set_attribute("plugin", preset->plugin);
            preset_element.set_attribute("plugin-version", preset->plugin_version);
            preset_element.set_attribute("group", preset->group);
            preset_element.set_attribute("sub-group", preset->sub_group);
            preset_element.set_attribute("modified", preset->modified);
            preset_element.set_attribute("tuning-map", preset->tuning_map);
            for (const auto& [id, attributes] : preset->params) {
                XmlNode param = preset_element.append_element("param");
                param.set_attribute("id", id);
                for (const auto& [name, value] : attributes) {
                    // The element's own "id" already holds the entry's key, and the reader takes
                    // it as such, so an inner one would overwrite the key.
                    if (name == "id" || !is_attribute_name(name))
                        throw XmlException("parameter \"" + id + "\" has an attribute that cannot be written: \"" +
                                           name + "\"");
                    param.set_attribute(name, value);
                }
            }
        }
    }
}

}  // namespace vx
