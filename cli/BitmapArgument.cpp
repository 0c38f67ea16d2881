/*
 * Rejects an empty option value and a malformed default image reference by throwing, and accepts
 * any other text without looking for the file.
 */
#include "cli/BitmapArgument.h"

#include <stdexcept>

#include "bitmap/BitmapText.h"

namespace tsv::cli {

void BitmapArgument::check(const std::string& text, const std::string& option) {
    if (text.empty()) throw std::runtime_error(option + ": empty path");
    if (!vxfx::BitmapText::names_default_image(text)) return;
    // The length test refuses a lone "#", for which the loop would never run.
    bool digits = text.size() > 1;
    for (std::size_t i = 1; i < text.size(); ++i) digits = digits && text[i] >= '0' && text[i] <= '9';
    if (!digits)
        throw std::runtime_error(option + ": '" + text + "' names no default image (use #0, #1, ... or a PNG file)");
}

}  // namespace tsv::cli
