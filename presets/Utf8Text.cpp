/*
 * Decodes, encodes and filters UTF-8 for preset names and XML output. Both cut_length and xml_safe
 * step through a text with decode, advancing by the length it reports. That length is 1 even on
 * failure, so the walks get past malformed bytes and end.
 */
#include "presets/Utf8Text.h"

namespace vx {

// The caller must pass at < text.size(). On failure code_point is left as it was.
bool Utf8Text::decode(std::string_view text, std::size_t at, std::uint32_t& code_point, std::size_t& length) {
    length = 1;
    const auto b0 = static_cast<unsigned char>(text[at]);
    if (b0 < 0x80) {
        code_point = b0;
        return true;
    }
    std::size_t need = 0;
    std::uint32_t value = 0;
    std::uint32_t lowest = 0;
    // C0 and C1 could only start overlong forms, so two-byte leads begin at C2. `lowest` is the
    // smallest value that needs this many bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1, value = b0 & 0x1F, lowest = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2, value = b0 & 0x0F, lowest = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3, value = b0 & 0x07, lowest = 0x10000;
    } else {
        return false;
    }
    // The difference counts the lead byte too, so a sequence cut off by the end of the text fails
    // here before any read past it.
    if (text.size() - at <= need) return false;
    for (std::size_t k = 1; k <= need; ++k) {
        const auto b = static_cast<unsigned char>(text[at + k]);
        if ((b & 0xC0) != 0x80) return false;
        // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
        value = (value << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are no UTF-8.
    if (value < lowest || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return false;
    code_point = value;
    length = need + 1;
    return true;
}

void Utf8Text::append(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        // U+00E9 becomes C3 A9: the top bits give 3, the low six give 0x29.
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::size_t Utf8Text::cut_length(std::string_view text, std::size_t max_bytes) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::uint32_t code_point = 0;
        std::size_t length = 1;
        // The result can be ignored because a bad byte counts as length 1. For "a" followed by a
        // two-byte character and max_bytes 2, the loop stops at 1 + 2 > 2 and returns 1.
        decode(text, at, code_point, length);
        if (at + length > max_bytes) break;
        at += length;
    }
    return at;
}

bool Utf8Text::xml_allows(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

std::string Utf8Text::xml_safe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t code_point = 0;
        std::size_t length = 1;
        if (!decode(text, at, code_point, length)) {
            // These three bytes are U+FFFD, so the result can be longer than the input.
            out += "\xEF\xBF\xBD";
        } else if (xml_allows(code_point)) {
            out.append(text, at, length);
        }
        at += length;
    }
    return out;
}

}  // namespace vx
