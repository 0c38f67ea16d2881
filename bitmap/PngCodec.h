#pragma once
// Reading and writing the bitmaps' PNG form with png++.
//
// Reading converts every PNG colour type to 8-bit RGB: palettes are expanded, grey
// samples of 1, 2 or 4 bits widened to 8 and copied to all three components, 16-bit
// samples reduced to their high byte, alpha and transparency dropped (not composited).
// Interlaced files are read through libpng's interlace handling, and the image keeps
// their interlace method for writing. A header that declares more than max_side pixels
// in either direction, or more than max_pixels in all, is rejected with png::error
// before any pixel memory is allocated.
//
// Writing produces colour type RGB, 8 bits per sample, libpng's default compression and
// filtering, and only the IHDR, IDAT and IEND chunks.
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include <png++/png.hpp>

namespace vxfx {

using RgbImage = png::image<png::rgb_pixel>;

class PngCodec {
public:
    static constexpr std::uint32_t max_side = 16384;
    static constexpr std::uint64_t max_pixels = std::uint64_t{1} << 26;

    // Throws png::error for data that is not a readable PNG or too large an image.
    static std::unique_ptr<RgbImage> read(std::istream& in);
    static std::unique_ptr<RgbImage> read_bytes(std::string_view bytes);
    // Also throws png::std_error (path + ": " + the system's reason) when the file
    // cannot be opened.
    static std::unique_ptr<RgbImage> read_file(const std::string& path);

    // Throws png::error for an image that PNG cannot hold (zero width or height).
    static std::string encode(const RgbImage& image);
    // Encodes first, then writes a new file beside path and renames it over path (a
    // device, a FIFO or "-" is written straight into, see platform/files/OutputFile.h):
    // an image that cannot be encoded, or a write that fails, leaves the old file whole.
    // Throws png::std_error (path + ": " + the system's reason) when a write fails, and
    // png::error for a path that is no file to write (a folder, a terminal...).
    static void write_file(const RgbImage& image, const std::string& path);
};

}  // namespace vxfx
