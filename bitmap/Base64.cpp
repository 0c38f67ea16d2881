/*
 * Turns bytes into base64 text and back, three bytes to four characters at a time. The string
 * overloads all end in one pointer-based encoder and one decoder, which share an alphabet and the
 * reverse table built from it at compile time. No state is kept between calls.
 */
#include "bitmap/Base64.h"

#include <array>
#include <cstdint>

namespace base64 {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// 76 characters are 19 groups of four, or 57 bytes, so a break falls between groups.
constexpr int line_length = 76;

// 6-bit value of each character, -1 for characters outside the alphabet.
constexpr std::array<std::int8_t, 256> make_values() {
    // Filled with -1 because 0 is a real value, that of 'A'.
    std::array<std::int8_t, 256> values{};
    for (auto& v : values) v = -1;
    for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return values;
}
constexpr auto values = make_values();

}  // namespace

void encode(const unsigned char* first, const unsigned char* last, std::string& out, bool line_breaks) {
    const std::size_t size = static_cast<std::size_t>(last - first);
    out.reserve(out.size() + (size + 2) / 3 * 4 + (line_breaks ? size / 57 * 2 + 2 : 0));
    int line_count = 0;
    int taken = 0;
    do {
        taken = 0;
        std::uint32_t v = 0;
        while (taken < 3 && first != last) {
            v = (v << 8) | *first++;
            ++taken;
        }
        if (taken == 0) break;
        // A short group is moved to the top of the 24 bits. The byte 0x4D becomes 0x4D0000 and
        // gives (8 + 5) / 6 = 2 characters, indices 19 and 16, so "TQ" and then "==".
        v <<= 8 * (3 - taken);
        const int characters = (8 * taken + 5) / 6;
        for (int i = 0; i < characters; ++i) out += alphabet[(v >> (18 - 6 * i)) & 0x3f];
        line_count += characters;
        if (line_breaks && line_count >= line_length) {
            out += "\r\n";
            line_count = 0;
        }
    } while (taken == 3);
    if (taken == 1)
        out += "==";
    else if (taken == 2)
        out += '=';
}

void encode(std::string_view bytes, std::string& out, bool line_breaks) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    encode(data, data + bytes.size(), out, line_breaks);
}

std::string encode(std::string_view bytes, bool line_breaks) {
    std::string out;
    encode(bytes, out, line_breaks);
    return out;
}

void decode(std::string_view text, std::string& out) {
    out.reserve(out.size() + text.size() / 4 * 3 + 2);
    std::uint32_t group[4];
    int count = 0;
    for (const char c : text) {
        if (c == '=') break;
        const int value = values[static_cast<unsigned char>(c)];
        if (value < 0) continue;
        group[count++] = static_cast<std::uint32_t>(value);
        if (count == 4) {
            // "TWFu" has the values 19, 22, 5, 46 and gives 77, 97, 110, which is "Man".
            out += static_cast<char>(group[0] * 4 + group[1] / 16);
            out += static_cast<char>((group[1] % 16) * 16 + group[2] / 4);
            out += static_cast<char>((group[2] % 4) * 64 + group[3]);
            count = 0;
        }
    }
    // Two leftover characters hold one whole byte and three hold two; the spare low bits are
    // dropped.
    if (count >= 2) out += static_cast<char>(group[0] * 4 + group[1] / 16);
    if (count == 3) out += static_cast<char>((group[1] % 16) * 16 + group[2] / 4);
}

std::string decode(std::string_view text) {
    std::string out;
    decode(text, out);
    return out;
}

}  // namespace base64
