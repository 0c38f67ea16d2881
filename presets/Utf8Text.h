#pragma once
// UTF-8 rules for the texts of a preset bank: names cut without splitting a character,
// and the characters that an XML 1.0 document can carry.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

class Utf8Text {
public:
    // The longest prefix of text of at most max_bytes that does not end inside a
    // character: a cut never leaves the lead byte of a sequence without its
    // continuation bytes. Bytes that are no UTF-8 at all count one each.
    static std::size_t cut_length(std::string_view text, std::size_t max_bytes);

    // Whether XML 1.0 allows the code point in a document: tab, line feed, carriage
    // return, U+0020 ... U+D7FF, U+E000 ... U+FFFD and U+10000 ... U+10FFFF.
    static bool xml_allows(std::uint32_t code_point);

    // Reads one character at text[at]: its code point and byte length; false (with a
    // length of 1) for a byte that starts no well-formed sequence.
    static bool decode(std::string_view text, std::size_t at, std::uint32_t& code_point, std::size_t& length);

    // Appends the code point (at most U+10FFFF, no surrogate) to out in UTF-8.
    static void append(std::string& out, std::uint32_t code_point);

    // text with every byte that is no UTF-8 replaced by U+FFFD and every character that
    // XML 1.0 cannot carry dropped.
    static std::string xml_safe(std::string_view text);
};

}  // namespace vx
