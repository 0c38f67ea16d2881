#pragma once
// UTF-8 for what the views draw and what keys type. cairo's toy text API puts its
// context into an error state on a string that is no UTF-8, and every later drawing
// of the frame is then lost; so every string drawn passes valid() first, and text is
// only ever cut or erased by whole characters.
#include <cstddef>
#include <string>
#include <string_view>

namespace tsv::ui {

class Utf8 {
public:
    // text with every byte that starts no well-formed sequence (a stray continuation
    // byte, a cut sequence, an overlong form, a surrogate) replaced by U+FFFD.
    static std::string valid(std::string_view text);
    // Byte length of the well-formed sequence at text[at], or 0.
    static std::size_t sequenceLength(std::string_view text, std::size_t at);
    // The longest prefix of at most maxBytes that ends between characters.
    static std::size_t cutLength(std::string_view text, std::size_t maxBytes);
    // Removes the last character (all its bytes), if any.
    static void popBack(std::string& text);
    // Removes the first character (all its bytes), if any.
    static void popFront(std::string& text);
    static void append(std::string& out, char32_t codePoint);

    // The text a key gives, from its keysym and the Latin-1 bytes XLookupString made of
    // it: Latin-1 and Unicode keysyms as UTF-8, control keys as their ASCII byte.
    static std::string keyText(unsigned long keySymbol, std::string_view latin1);
};

}  // namespace tsv::ui
