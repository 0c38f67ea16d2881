#pragma once
// The numbers of the default images the tool finds, for messages: "0-5", or "0-3, 7"
// when some are missing; "none" when there are none.
#include <string>

namespace tsv::render {

class DefaultImageList {
public:
    static std::string numbers();
};

}  // namespace tsv::render
