#pragma once
// One preset of a bank: a few descriptive texts and an open map of parameter entries,
// each a map from attribute name ("value", "base64", ...) to text. All maps are ordered
// byte-wise by key.
#include <map>
#include <string>

namespace vx {

class GenericPreset {
public:
    using Attributes = std::map<std::string, std::string>;
    using Params = std::map<std::string, Attributes>;

    // Sets plugin, plugin_version and name; `modified` becomes the current time.
    GenericPreset(std::string plugin, std::string plugin_version, std::string name);

    // Null: the current time. Otherwise the text as it is (an empty text stays empty).
    void set_modified(const char* text = nullptr);
    void set_modified(const std::string& text);

    // The attribute of a parameter entry, or null when either is absent. Never adds entries.
    const std::string* find_attribute(const std::string& param_id, const std::string& attribute) const;
    // The same, reading `empty_value` in place of a missing one.
    const std::string& attribute_or_empty(const std::string& param_id, const std::string& attribute) const;

    std::string empty_value;  // never set: read in place of a missing entry
    std::string plugin;
    std::string plugin_version;
    std::string group;
    std::string sub_group;
    std::string name;
    std::string author;
    std::string modified;
    std::string tuning_map;
    Params params;
};

}  // namespace vx
