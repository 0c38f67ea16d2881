#include "render/DefaultImageList.h"

#include <vector>

#include "bitmap/CPngBitmapHelper.h"

namespace tsv::render {

namespace {

// Looked for up to this number: the bundle ships a handful.
constexpr long kLargestLookedFor = 99;

}  // namespace

std::string DefaultImageList::numbers() {
    std::vector<long> found;
    for (long n = 0; n <= kLargestLookedFor; ++n) {
        vxfx::CPngBitmapHelper helper;
        try {
            helper.load_image(nullptr, n);
        } catch (const std::exception&) {
            continue;  // there, but not readable: not offered
        }
        if (helper.get_width() > 0 && helper.get_height() > 0) found.push_back(n);
    }
    if (found.empty()) return "none";
    std::string text;
    for (std::size_t i = 0; i < found.size();) {
        std::size_t j = i;
        while (j + 1 < found.size() && found[j + 1] == found[j] + 1) ++j;
        if (!text.empty()) text += ", ";
        text += std::to_string(found[i]);
        if (j > i) text += "-" + std::to_string(found[j]);
        i = j + 1;
    }
    return text;
}

}  // namespace tsv::render
