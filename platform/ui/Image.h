#pragma once
// A bitmap held as a cairo image surface (32 bits a pixel, premultiplied ARGB).
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tsv::ui {

class Image {
public:
    // A transparent image of the given pixel size.
    static std::unique_ptr<Image> create(int width, int height);
    // Decodes PNG data or a PNG file; null when the data is not a readable PNG.
    static std::unique_ptr<Image> fromPngData(const std::uint8_t* data, std::size_t size);
    static std::unique_ptr<Image> fromPngFile(const std::string& path);
    // Takes over a surface reference; null when the surface is in an error state.
    static std::unique_ptr<Image> adopt(cairo_surface_t* surface);

    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int width() const;
    int height() const;
    cairo_surface_t* surface() const { return surface_; }

    // The pixel at a column and a row counted from the top, as 0xAARRGGBB
    // (premultiplied, as cairo stores it).
    std::uint32_t pixel(int column, int rowFromTop) const;

    bool writePng(const std::string& path) const;

private:
    explicit Image(cairo_surface_t* surface) : surface_(surface) {}
    cairo_surface_t* surface_;
};

}  // namespace tsv::ui
