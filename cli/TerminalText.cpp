/*
 * Walks the text once, copying printable ASCII and well-formed UTF-8 and writing the rest as
 * escapes. sequence_length both validates a multi-byte sequence and decodes it, because C1
 * controls can only be recognised by their code point.
 */
#include "cli/TerminalText.h"

#include <cstdio>

namespace tsv::cli {

namespace {

void put_escaped(std::string& out, unsigned char byte) {
    // Backslash, x, two hex digits and the terminating null make exactly five.
    char text[5];
    std::snprintf(text, sizeof text, "\\x%02X", byte);
    out += text;
}

// Length of the well-formed UTF-8 sequence at text[i] (2 to 4), or 0.
std::size_t sequence_length(std::string_view text, std::size_t i, char32_t& code) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 only codes past
    // 0x10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07;
    else return 0;
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Indexed by length: the smallest code that needs that many bytes. E0 80 80 decodes to 0,
    // below 0x800, and is refused as overlong.
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string TerminalText::escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F) put_escaped(out, byte);
            else if (byte == '\\') out += "\\\\";
            else out += static_cast<char>(byte);
            ++i;
            continue;
        }
        char32_t code = 0;
        const std::size_t length = sequence_length(text, i, code);
        if (length == 0) {
            // Only the one byte is consumed, so decoding resumes at the next: E2 followed by "A"
            // becomes \xE2A.
            put_escaped(out, byte);
            ++i;
        } else if (code >= 0x80 && code <= 0x9F) {  // C1 controls, such as CSI
            // U+009B, stored as C2 9B, comes out as \xC2\x9B.
            for (std::size_t k = 0; k < length; ++k) put_escaped(out, static_cast<unsigned char>(text[i + k]));
            i += length;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

}  // namespace tsv::cli
