/*
 * Turns raw file bytes into one string without NUL bytes and the character mode to parse it in.
 * The constructor looks for a byte order mark first; a mark settles the encoding and is cut off,
 * and only without one is the declaration read. UTF-16 is rebuilt as UTF-8, while other bytes are
 * kept as they are and the validity check merely picks between UTF-8 and legacy mode.
 */
#include "presets/XmlTextDecoder.h"

#include <cstdint>
#include <cstring>

#include "presets/Utf8Text.h"
#include "presets/XmlException.h"

namespace vx {

namespace {

bool starts_with_bytes(std::string_view text, std::initializer_list<unsigned char> bytes) {
    if (text.size() < bytes.size()) return false;
    std::size_t i = 0;
    for (unsigned char b : bytes)
        if (static_cast<unsigned char>(text[i++]) != b) return false;
    return true;
}

std::string utf16_to_utf8(std::string_view bytes, bool big_endian) {
    if (bytes.size() % 2 != 0) throw XmlException("UTF-16 text has an odd number of bytes");
    auto unit_at = [&](std::size_t i) -> std::uint32_t {
        auto hi = static_cast<unsigned char>(bytes[big_endian ? i : i + 1]);
        auto lo = static_cast<unsigned char>(bytes[big_endian ? i + 1 : i]);
        return (std::uint32_t(hi) << 8) | lo;
    };
    std::string out;
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        std::uint32_t unit = unit_at(i);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // The size is even, so when i + 2 is inside the text the low unit's second byte is
            // too.
            if (i + 2 >= bytes.size()) throw XmlException("UTF-16 text ends inside a surrogate pair");
            std::uint32_t low = unit_at(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) throw XmlException("UTF-16 text has an unpaired surrogate");
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            Utf8Text::append(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            i += 2;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            throw XmlException("UTF-16 text has an unpaired surrogate");
        } else {
            Utf8Text::append(out, unit);
        }
    }
    return out;
}

// Folds only A-Z, so the result does not depend on the locale.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

XmlTextDecoder::XmlTextDecoder(std::string_view raw) {
    if (starts_with_bytes(raw, {0xEF, 0xBB, 0xBF})) {
        decoded.assign(raw.substr(3));
        // After this mark a declaration is not consulted; invalid bytes alone switch to legacy
        // mode.
        mode = is_valid_utf8(decoded) ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
    } else if (starts_with_bytes(raw, {0xFF, 0xFE}) || starts_with_bytes(raw, {0xFE, 0xFF})) {
        decoded = utf16_to_utf8(raw.substr(2), static_cast<unsigned char>(raw[0]) == 0xFE);
        mode = TIXML_ENCODING_UTF8;
    } else {
        decoded.assign(raw);
        std::string declared = declared_encoding(decoded);
        // A declaration that names another encoding forces legacy mode, even if the bytes happen
        // to be valid UTF-8.
        bool says_utf8 = declared.empty() || equals_ignoring_case(declared, "UTF-8") ||
                         equals_ignoring_case(declared, "UTF8");
        mode = says_utf8 && is_valid_utf8(decoded) ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
    }
    // Checked only after decoding, because UTF-16 bytes hold zeros for plain ASCII: 'A' is 41 00
    // in little-endian order.
    if (std::memchr(decoded.data(), '\0', decoded.size()) != nullptr)
        throw XmlException("the text holds a NUL byte");
}

bool XmlTextDecoder::is_valid_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        std::uint32_t min;
        std::uint32_t code;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1, min = 0x80, code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2, min = 0x800, code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3, min = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        // The lead byte and its extra bytes must all fit: with extra = 2, at least 3 bytes must be
        // left, or p[k] would read past the end.
        if (end - p <= extra) return false;
        for (int k = 1; k <= extra; ++k) {
            if ((p[k] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[k] & 0x3F);
        }
        // min rejects overlong forms: E0 80 80 decodes to 0, below 0x800. The other tests reject
        // F4 90 80 80 (0x110000) and ED A0 80 (the surrogate 0xD800).
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        p += extra + 1;
    }
    return true;
}

std::string XmlTextDecoder::declared_encoding(std::string_view text) {
    // The blank after "<?xml" keeps a name such as "<?xml-stylesheet" from passing as a
    // declaration. A malformed declaration also yields an empty string, which the constructor
    // treats like no claim at all.
    if (text.substr(0, 5) != "<?xml" || text.size() < 6 || !is_xml_space(text[5])) return {};
    std::size_t end = text.find("?>");
    if (end == std::string_view::npos) return {};
    std::string_view declaration = text.substr(0, end);
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) return {};
    std::size_t i = at + 8;
    while (i < declaration.size() && is_xml_space(declaration[i])) ++i;
    if (i >= declaration.size() || declaration[i] != '=') return {};
    ++i;
    while (i < declaration.size() && is_xml_space(declaration[i])) ++i;
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) return {};
    char quote = declaration[i++];
    // The value ends at the same kind of quote that opened it.
    std::size_t close = declaration.find(quote, i);
    if (close == std::string_view::npos) return {};
    return std::string(declaration.substr(i, close - i));
}

}  // namespace vx
