/*
 * Checks, cuts and builds UTF-8 text. sequenceLength() decides what counts as a character; the
 * repairing, cutting and erasing methods step by its answer and treat a malformed byte as a unit
 * of one, so they always advance. append() does the encoding, and keyText() uses it for key
 * symbols.
 */
#include "platform/ui/Utf8.h"

#include <algorithm>

namespace tsv::ui {

// The index must lie inside the text. For E2 82 AC the lead gives length 3 and bits 2, and the two
// continuation bytes bring the code to 0x82 and then 0x20AC.
std::size_t Utf8::sequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    char32_t code = 0;
    // C0 and C1 are left out because they could only begin overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07;
    else return 0;
    if (text.size() - at < length) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + k) & 0x3F);
    }
    // Indexed by length: the lowest code that needs that many bytes. E0 80 80 decodes to 0, below
    // 0x800, and is refused.
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

std::string Utf8::valid(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceLength(text, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // Moves one byte, so a sequence cut after two of its three bytes yields two
            // replacement characters.
            ++at;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

std::size_t Utf8::cutLength(std::string_view text, std::size_t maxBytes) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = std::max<std::size_t>(sequenceLength(text, at), 1);
        // Stops before a character that would cross the limit: "a" plus a two-byte character, cut
        // at 2, gives 1.
        if (at + length > maxBytes) break;
        at += length;
    }
    return at;
}

void Utf8::popBack(std::string& text) {
    if (text.empty()) return;
    // The start of the last character: back over continuation bytes, at most three.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    // For "a" followed by a lone 0x80 the scan backs up to "a", whose length 1 does not match the
    // 2 bytes left, so just the 0x80 is erased.
    if (sequenceLength(text, start) != text.size() - start) start = text.size() - 1;  // a stray byte goes alone
    text.erase(start);
}

void Utf8::popFront(std::string& text) {
    if (text.empty()) return;
    text.erase(0, std::max<std::size_t>(sequenceLength(text, 0), 1));
}

void Utf8::append(std::string& out, char32_t c) {
    // Surrogates and codes past the Unicode range have no valid encoding, so U+FFFD is written
    // instead.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Top 4 bits, then two groups of 6: 0x20AC becomes E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Utf8::keyText(unsigned long keySymbol, std::string_view latin1) {
    std::string out;
    // Keysyms 0x20-0x7E and 0xA0-0xFF are their Latin-1 characters; 0x01000000 + U is
    // the Unicode character U.
    if ((keySymbol >= 0x20 && keySymbol <= 0x7E) || (keySymbol >= 0xA0 && keySymbol <= 0xFF)) {
        append(out, static_cast<char32_t>(keySymbol));
        return out;
    }
    if ((keySymbol & 0xFF000000ul) == 0x01000000ul) {
        const auto code = static_cast<char32_t>(keySymbol & 0x00FFFFFFul);
        // Control codes and out-of-range values give empty text.
        if (code >= 0x20 && code <= 0x10FFFF) append(out, code);
        return out;
    }
    // Anything else (Return, BackSpace, Tab, keypad digits): the ASCII bytes only.
    for (char c : latin1)
        if (static_cast<unsigned char>(c) < 0x80) out += c;
    return out;
}

}  // namespace tsv::ui
