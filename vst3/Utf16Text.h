#pragma once
// UTF-8 texts as the VST3 interfaces' UTF-16 strings and back. A byte that starts no
// UTF-8 character becomes U+FFFD; a text too long for the destination is cut between
// characters.
#include <string>
#include <string_view>

#include "pluginterfaces/base/ftypes.h"

namespace tsv::vst3 {

class Utf16Text {
public:
    // Into a zero-terminated buffer of `capacity` units (a String128: 128).
    static void copy(std::string_view utf8, Steinberg::char16* out, std::size_t capacity);
    static std::string utf8(const Steinberg::char16* text);
};

}  // namespace tsv::vst3
