#pragma once
// A byte form of saved-state dictionaries, for storing a component's state
// outside the process (plug-in state of other hosts, files) and reading it back.
//
// Layout (all integers little-endian):
//   "TSVP" 0x01                      magic and version
//   value                            the top-level value, always a dictionary
// value:
//   'T' u32 length, bytes            text (UTF-8)
//   'N' 8 bytes                      number (IEEE 754 double)
//   'B' u32 length, bytes            data
//   'D' u32 count, count x entry     dictionary; entry = u32 key length, key bytes, value
// Dictionaries nest at most kMaxDepth levels; keys within one dictionary are unique;
// nothing may follow the top-level value.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/au/PropertyDictionary.h"

namespace au {

class PropertyListCodec {
public:
    static constexpr int kMaxDepth = 32;

    static std::vector<std::uint8_t> Serialise(const PropertyDictionary& dictionary);

    // Parses bytes into out. Returns false for anything that is not exactly one
    // well-formed dictionary; out is then left as it was.
    static bool Parse(const std::uint8_t* bytes, std::size_t size, PropertyDictionary& out);
};

}  // namespace au
