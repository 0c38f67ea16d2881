/*
 * Judges a bitmap text in two stages: problem looks only at its form and length, and trial_decode
 * then loads it into a throwaway holder.
 */
#include "bitmap/BitmapText.h"

#include <cstdlib>
#include <exception>
#include <new>

#include "bitmap/CPngBitmapHelper.h"
#include "bitmap/PngCodec.h"

namespace vxfx {

long BitmapText::default_image_number(std::string_view text) {
    // The offset is 0 for empty text because substr throws when it starts past the end. "#12"
    // gives 12 and "#" alone gives 0.
    const std::string digits(text.substr(text.empty() ? 0 : 1));
    return std::atoi(digits.c_str());
}

std::string BitmapText::problem(const std::string& text) {
    if (is_short(text) && !names_default_image(text)) return "is neither base64 image text nor a default image (#N)";
    if (text.size() > PngCodec::max_text_length())
        return "is longer than the text of any bitmap of at most " + std::to_string(PngCodec::max_pixels) + " pixels";
    return {};
}

std::string BitmapText::trial_decode(const std::string& text) {
    if (std::string why = problem(text); !why.empty()) return why;
    try {
        CPngBitmapHelper scratch;
        if (!is_short(text)) {
            scratch.set_image_base64(text, 0, 0);
        } else {
            scratch.load_image(nullptr, default_image_number(text));
            if (scratch.get_width() == 0 || scratch.get_height() == 0) return "names no default image";
        }
        return {};
    } catch (const std::bad_alloc&) {
        // bad_alloc is also a std::exception, so without this earlier handler a lack of memory
        // would be reported as an unreadable image.
        throw;
    } catch (const std::exception& e) {
        return std::string("is not a readable image (") + e.what() + ")";
    }
}

}  // namespace vxfx
