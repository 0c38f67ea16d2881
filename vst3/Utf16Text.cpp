/*
 * Converts text between UTF-8 and zero-terminated UTF-16, one code point at a time, leaving the
 * UTF-8 side to vx::Utf8Text.
 */
#include "vst3/Utf16Text.h"

#include "presets/Utf8Text.h"

namespace tsv::vst3 {

void Utf16Text::copy(std::string_view utf8, Steinberg::char16* out, std::size_t capacity) {
    if (capacity == 0) return;
    std::size_t used = 0;
    for (std::size_t at = 0, length = 1; at < utf8.size(); at += length) {
        std::uint32_t code = 0;
        if (!vx::Utf8Text::decode(utf8, at, code, length)) {
            length = 1;
            code = 0xFFFD;
        }
        const std::size_t units = code >= 0x10000 ? 2 : 1;
        // One unit stays reserved for the terminator, and a surrogate pair goes in whole or not at
        // all: with capacity 4 and two units used, a pair needs 2 + 2 + 1 = 5 and ends the copy.
        if (used + units + 1 > capacity) break;
        if (units == 2) {
            code -= 0x10000;
            out[used++] = static_cast<Steinberg::char16>(0xD800 + (code >> 10));
            out[used++] = static_cast<Steinberg::char16>(0xDC00 + (code & 0x3FF));
        } else {
            out[used++] = static_cast<Steinberg::char16>(code);
        }
    }
    out[used] = 0;
}

std::string Utf16Text::utf8(const Steinberg::char16* text) {
    std::string out;
    if (!text) return out;
    for (std::size_t i = 0; text[i]; ++i) {
        std::uint32_t code = static_cast<std::uint16_t>(text[i]);
        // text[i] is not zero, so text[i + 1] is at worst the terminator, which fails the range
        // test.
        if (code >= 0xD800 && code < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<std::uint16_t>(text[i + 1]) - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code < 0xE000) {
            code = 0xFFFD;
        }
        vx::Utf8Text::append(out, code);
    }
    return out;
}

}  // namespace tsv::vst3
