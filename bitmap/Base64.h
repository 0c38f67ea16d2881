#pragma once
// The base64 codec of the bitmap texts: standard alphabet, "=" padding.
//
// encode appends the text of a byte range; with line_breaks a CR LF follows every 76
// characters. decode appends the bytes of a text: characters outside the alphabet are
// skipped, the first "=" (or the end) ends the input, and a trailing group of one
// character contributes nothing. Neither reports an error.
#include <string>
#include <string_view>

namespace base64 {

void encode(const unsigned char* first, const unsigned char* last, std::string& out, bool line_breaks);
void encode(std::string_view bytes, std::string& out, bool line_breaks = false);
std::string encode(std::string_view bytes, bool line_breaks = false);

void decode(std::string_view text, std::string& out);
std::string decode(std::string_view text);

}  // namespace base64
