#pragma once
// A saved-state dictionary: text keys, each naming one PropertyValue, kept in
// key order.
#include <cstddef>
#include <map>
#include <string>

#include "platform/au/PropertyValue.h"

namespace au {

class PropertyDictionary {
public:
    using Map = std::map<std::string, PropertyValue>;

    void set(const std::string& key, PropertyValue value);
    void erase(const std::string& key);
    void clear() { entries_.clear(); }

    // The value under key, or null.
    const PropertyValue* find(const std::string& key) const;
    bool contains(const std::string& key) const { return find(key) != nullptr; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    const Map& entries() const { return entries_; }

    bool operator==(const PropertyDictionary& other) const { return entries_ == other.entries_; }

private:
    Map entries_;
};

}  // namespace au
