#pragma once
// An immutable, reference-counted image made from PNG data: what the bitmap holders
// hand the editor to draw. It is created holding one reference for its creator;
// retain() adds one, release() drops one and frees the image with the last.
//
// Pixels are 32-bit words, row by row from the top, each 0xAARRGGBB in native byte
// order with premultiplied alpha (cairo's ARGB32 layout; images made from RGB PNG data
// are opaque). Rows are width() words long, so the row stride is 4 × width() bytes.
//
// Front ends pass the image around as a plain handle (void*); DeviceImageRef owns one.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tsv::platform {

class DeviceImage {
public:
    // Largest side and pixel count accepted from PNG data.
    static constexpr std::uint32_t max_side = 16384;
    static constexpr std::uint64_t max_pixels = std::uint64_t{1} << 26;

    // Decodes PNG data; null when the data is not a readable PNG or the image is larger
    // than the limits above.
    static DeviceImage* create_from_png(const void* data, std::size_t size);

    // The image behind a handle (null for a null handle).
    static DeviceImage* from_handle(void* handle) { return static_cast<DeviceImage*>(handle); }
    void* handle() { return this; }

    DeviceImage(const DeviceImage&) = delete;
    DeviceImage& operator=(const DeviceImage&) = delete;

    void retain() const;
    void release() const;
    int retain_count() const { return references_.load(std::memory_order_acquire); }

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::size_t stride() const { return std::size_t{width_} * 4; }
    const std::uint32_t* data() const { return pixels_.get(); }
    std::uint32_t pixel(std::uint32_t x, std::uint32_t y) const { return pixels_[std::size_t{y} * width_ + x]; }

private:
    DeviceImage(std::uint32_t width, std::uint32_t height, std::unique_ptr<std::uint32_t[]> pixels);
    ~DeviceImage() = default;

    std::uint32_t width_;
    std::uint32_t height_;
    std::unique_ptr<std::uint32_t[]> pixels_;
    mutable std::atomic<int> references_{1};
};

}  // namespace tsv::platform
