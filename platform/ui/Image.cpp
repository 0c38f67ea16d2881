/*
 * Owns a cairo image surface for the life of an Image. The creating and decoding calls all pass
 * their surface through adopt(), which rejects a failed one, so the methods can use the surface
 * without checking for null.
 */
#include "platform/ui/Image.h"

#include <cstring>

namespace tsv::ui {

namespace {

struct PngReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset;
};

// The offset moves only after the length check, so the subtraction cannot wrap: with size 10 and
// offset 8, a request for 4 bytes fails.
cairo_status_t readPng(void* closure, unsigned char* out, unsigned int length) {
    auto* reader = static_cast<PngReader*>(closure);
    if (reader->size - reader->offset < length) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, reader->data + reader->offset, length);
    reader->offset += length;
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::unique_ptr<Image> Image::create(int width, int height) {
    return adopt(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
}

std::unique_ptr<Image> Image::fromPngData(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size == 0) return nullptr;
    // The reader can live on the stack because cairo finishes decoding before the call returns.
    PngReader reader{data, size, 0};
    return adopt(cairo_image_surface_create_from_png_stream(readPng, &reader));
}

std::unique_ptr<Image> Image::fromPngFile(const std::string& path) {
    return adopt(cairo_image_surface_create_from_png(path.c_str()));
}

std::unique_ptr<Image> Image::adopt(cairo_surface_t* surface) {
    if (surface == nullptr) return nullptr;
    // cairo reports failure through a surface in an error state, which still has to be destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::unique_ptr<Image>(new Image(surface));
}

Image::~Image() { cairo_surface_destroy(surface_); }

int Image::width() const { return cairo_image_surface_get_width(surface_); }

int Image::height() const { return cairo_image_surface_get_height(surface_); }

std::uint32_t Image::pixel(int column, int rowFromTop) const {
    if (column < 0 || rowFromTop < 0 || column >= width() || rowFromTop >= height()) return 0;
    // Pending drawing must reach memory before the bytes are read directly.
    cairo_surface_flush(surface_);
    const unsigned char* row = cairo_image_surface_get_data(surface_) +
                               static_cast<std::ptrdiff_t>(rowFromTop) * cairo_image_surface_get_stride(surface_);
    std::uint32_t value;
    std::memcpy(&value, row + 4 * column, sizeof value);
    // RGB24 leaves the top byte undefined, so it is forced to opaque.
    if (cairo_image_surface_get_format(surface_) == CAIRO_FORMAT_RGB24) value |= 0xff000000u;
    return value;
}

bool Image::writePng(const std::string& path) const {
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace tsv::ui
