/*
 * Holds a preset's texts and its parameter entries, looked up in two steps: parameter id, then
 * attribute name. Construction also sets the modification time.
 */
#include "presets/GenericPreset.h"

#include <utility>

#include "presets/ModificationTime.h"

namespace vx {

GenericPreset::GenericPreset(std::string plugin_name, std::string version, std::string preset_name)
    : plugin(std::move(plugin_name)), plugin_version(std::move(version)), name(std::move(preset_name)) {
    set_modified();
}

// Null means the current time; an empty text is stored as it is.
void GenericPreset::set_modified(const char* text) { modified = text ? std::string(text) : ModificationTime::now(); }

void GenericPreset::set_modified(const std::string& text) { modified = text; }

const std::string* GenericPreset::find_attribute(const std::string& param_id, const std::string& attribute) const {
    auto entry = params.find(param_id);
    if (entry == params.end()) return nullptr;
    auto value = entry->second.find(attribute);
    return value == entry->second.end() ? nullptr : &value->second;
}

const std::string& GenericPreset::attribute_or_empty(const std::string& param_id, const std::string& attribute) const {
    const std::string* value = find_attribute(param_id, attribute);
    // A missing attribute and an empty one look alike here; find_attribute tells them apart by
    // returning null.
    return value ? *value : empty_value;
}

}  // namespace vx
