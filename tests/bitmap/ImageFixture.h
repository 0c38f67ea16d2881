#pragma once
// Small images for the bitmap tests, built pixel by pixel.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/CPngBitmapHelper.h"
#include "bitmap/PngCodec.h"

namespace tsv::test {

inline png::rgb_pixel grey(std::uint8_t level) { return png::rgb_pixel(level, level, level); }

// width × height image whose pixel (x, y) is pixel_at(x, y).
inline std::unique_ptr<vxfx::RgbImage> make_image(unsigned long width, unsigned long height,
                                                  const std::function<png::rgb_pixel(unsigned long, unsigned long)>& pixel_at) {
    auto image = std::make_unique<vxfx::RgbImage>(width, height);
    for (unsigned long y = 0; y < height; ++y)
        for (unsigned long x = 0; x < width; ++x) (*image)[y][x] = pixel_at(x, y);
    return image;
}

// A holder with the given image.
inline std::unique_ptr<vxfx::CPngBitmapHelper> holder_with(std::unique_ptr<vxfx::RgbImage> image) {
    auto helper = std::make_unique<vxfx::CPngBitmapHelper>();
    helper->set_image(std::move(image));
    return helper;
}

// Every pixel, row by row from the top.
inline std::vector<png::rgb_pixel> pixels_of(const vxfx::RgbImage& image) {
    std::vector<png::rgb_pixel> out;
    for (unsigned long y = 0; y < image.get_height(); ++y)
        for (unsigned long x = 0; x < image.get_width(); ++x) out.push_back(image[y][x]);
    return out;
}

// Red components, row by row (the grey levels of a grey image).
inline std::vector<int> levels_of(const vxfx::RgbImage& image) {
    std::vector<int> out;
    for (const auto& p : pixels_of(image)) out.push_back(p.red);
    return out;
}

inline bool same_pixels(const vxfx::RgbImage& a, const vxfx::RgbImage& b) {
    if (a.get_width() != b.get_width() || a.get_height() != b.get_height()) return false;
    const auto pa = pixels_of(a);
    const auto pb = pixels_of(b);
    for (std::size_t i = 0; i < pa.size(); ++i)
        if (pa[i].red != pb[i].red || pa[i].green != pb[i].green || pa[i].blue != pb[i].blue) return false;
    return true;
}

inline bool is_grey(const vxfx::RgbImage& image) {
    for (const auto& p : pixels_of(image))
        if (p.red != p.green || p.red != p.blue) return false;
    return true;
}

// A varied colour image from a fixed recipe.
inline std::unique_ptr<vxfx::RgbImage> colourful_image(unsigned long width, unsigned long height) {
    return make_image(width, height, [](unsigned long x, unsigned long y) {
        return png::rgb_pixel(static_cast<png::byte>(x * 37 + y * 11), static_cast<png::byte>(y * 53 + 7),
                              static_cast<png::byte>(x * y + 101));
    });
}

}  // namespace tsv::test
