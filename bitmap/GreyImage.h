#pragma once
// What a bitmap analyser's readers learn of its image at one moment: whether the
// holder held an image, its size, and the grey array built from it (column-major,
// 2 × grey − 1 per pixel). Built whole by the thread that changed the image and
// never changed after it is published (SnapshotSlot), so a reader needs no lock.
#include <cstdint>
#include <memory>

namespace vxfx {

struct GreyImage {
    bool has_image = false;
    unsigned long width = 0;    // the holder's size; 0 × 0 without an image
    unsigned long height = 0;
    std::int32_t grey_width = 0;   // the grey array's size; 0 × 0 before the first rebuild
    std::int32_t grey_height = 0;
    std::unique_ptr<float[]> values;   // grey_width × grey_height entries, or none
};

}  // namespace vxfx
