/*
 * Decodes PNG bytes through libpng's simplified API into 32-bit words, then premultiplies them in
 * place. The header is read first, so the size limits are checked before the pixel buffer is
 * allocated. The finished image frees itself when its last reference is released.
 */
#include "platform/graphics/DeviceImage.h"

#include <png.h>

#include <cstring>

namespace tsv::platform {

namespace {

// Frees libpng's decoder state on every path.
struct SimplifiedImage {
    png_image image;
    SimplifiedImage() {
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
    }
    ~SimplifiedImage() { png_image_free(&image); }
    SimplifiedImage(const SimplifiedImage&) = delete;
    SimplifiedImage& operator=(const SimplifiedImage&) = delete;
};

}  // namespace

DeviceImage::DeviceImage(std::uint32_t width, std::uint32_t height, std::unique_ptr<std::uint32_t[]> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {}

DeviceImage* DeviceImage::create_from_png(const void* data, std::size_t size) {
    if (!data || size == 0) return nullptr;
    SimplifiedImage png;
    if (!png_image_begin_read_from_memory(&png.image, data, size)) return nullptr;
    const std::uint32_t width = png.image.width;
    const std::uint32_t height = png.image.height;
    // The product is taken in 64 bits so that it cannot wrap. The sides alone are not enough:
    // 16384 × 16384 is 2^28 pixels, above the 2^26 limit.
    if (width == 0 || height == 0 || width > max_side || height > max_side ||
        std::uint64_t{width} * height > max_pixels)
        return nullptr;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The byte order is chosen so that alpha lands in the top byte of a native word, where the
    // shifts below expect it.
    png.image.format = PNG_FORMAT_BGRA;
#else
    png.image.format = PNG_FORMAT_ARGB;
#endif
    const std::size_t count = std::size_t{width} * height;
    auto pixels = std::make_unique_for_overwrite<std::uint32_t[]>(count);
    if (!png_image_finish_read(&png.image, nullptr, pixels.get(), static_cast<png_int_32>(width * 4), nullptr))
        return nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = pixels[i];
        const std::uint32_t a = p >> 24;
        if (a == 255) continue;
        // Adding 127 rounds to nearest: c = 200 with a = 128 gives 25727 / 255 = 100.
        auto scale = [a](std::uint32_t c) { return (c * a + 127) / 255; };
        pixels[i] = (a << 24) | (scale((p >> 16) & 0xff) << 16) | (scale((p >> 8) & 0xff) << 8) | scale(p & 0xff);
    }
    return new DeviceImage(width, height, std::move(pixels));
}

void DeviceImage::retain() const { references_.fetch_add(1, std::memory_order_relaxed); }

void DeviceImage::release() const {
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

}  // namespace tsv::platform
