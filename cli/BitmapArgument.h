#pragma once
// The value of --bitmap-left / --bitmap-right: a PNG file, or "#N" for default image
// N (one or two digits). A text of '#' and up to two other characters would otherwise
// silently name default image 0 ("#", "#x"); it is refused with a message instead.
#include <string>

namespace tsv::cli {

class BitmapArgument {
public:
    // Throws std::runtime_error naming the option for an empty text or a malformed "#N".
    static void check(const std::string& text, const std::string& option);
};

}  // namespace tsv::cli
