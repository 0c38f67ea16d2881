#pragma once
// The one reading of a bitmap text, as program slots, banks, saved states and the tool's
// arguments hold it: base64 text of a PNG image, or a short text naming a default image
// ("#" and at most two more characters, "#1" the first default image). A short text
// that does not start with "#" names nothing the effect installs (it would be read as a
// file name relative to wherever the program runs).
#include <cstddef>
#include <string>
#include <string_view>

namespace vxfx {

class BitmapText {
public:
    // The longest text that names a default image.
    static constexpr std::size_t longest_default_name = 3;

    // Whether text is too short to be an image's text (a default image's name, or nothing).
    static bool is_short(std::string_view text) { return text.size() <= longest_default_name; }
    // Whether text names a default image.
    static bool names_default_image(std::string_view text) {
        return !text.empty() && text[0] == '#' && is_short(text);
    }
    // The number of the default image a name gives (what follows "#", read as atoi does).
    static long default_image_number(std::string_view text);

    // Empty when text is image text or a default image's name within the length of any
    // bitmap's text, else why not ("is neither ...", "is longer than ...").
    static std::string problem(const std::string& text);
    // Empty when text installs: its image decodes, or the default image it names exists
    // (tried on a scratch image holder), else why not ("is not a readable image (...)",
    // "names no default image"). std::bad_alloc passes through.
    static std::string trial_decode(const std::string& text);
};

}  // namespace vxfx
