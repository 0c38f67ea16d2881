/*
 * Keeps one value per string key; setting an existing key replaces its value.
 */
#include "platform/au/PropertyDictionary.h"

#include <utility>

namespace au {

void PropertyDictionary::set(const std::string& key, PropertyValue value) {
    entries_.insert_or_assign(key, std::move(value));
}

void PropertyDictionary::erase(const std::string& key) { entries_.erase(key); }

// The pointer refers into the map, so erasing that key invalidates it.
const PropertyValue* PropertyDictionary::find(const std::string& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

}  // namespace au
