#pragma once
// Reading and writing the bitmaps' PNG form with png++.
//
// Reading converts every PNG colour type to 8-bit RGB: palettes are expanded, grey
// samples of 1, 2 or 4 bits widened to 8 and copied to all three components, 16-bit
// samples reduced to their high byte, alpha and transparency dropped (not composited).
// Interlaced files are read through libpng's interlace handling, and the image keeps
// their interlace method for writing. A header that declares more than max_side pixels
// in either direction, or more than max_pixels in all, is rejected with png::error
// before any pixel memory is allocated. Ancillary chunks (text, profiles, ...) are
// skipped, libpng allocates at most max_chunk_bytes for any one chunk, and its
// warnings are dropped.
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
    // Small enough that 32 bitmaps (16 program slots of two) of the largest size fit a
    // preset bank as base64 text, together with everything else the bank holds.
    static constexpr std::uint64_t max_pixels = 2000000;
    // The most libpng may allocate for one chunk, and the most ancillary chunks it
    // keeps: a small file cannot make it take more.
    static constexpr std::size_t max_chunk_bytes = std::size_t{1} << 20;
    static constexpr std::uint32_t max_cached_chunks = 64;
    // The largest PNG file read.
    static constexpr std::uintmax_t max_file_bytes = std::uintmax_t{256} << 20;

    // The most bytes that encode() writes for an image whose filtered rows (a filter
    // byte, then 3 bytes per pixel) take row_bytes: zlib's bound for data it cannot
    // compress, in IDAT chunks of at least 8 KiB, with the signature, IHDR, gAMA and IEND.
    static constexpr std::uint64_t largest_encoding(std::uint64_t row_bytes) {
        const std::uint64_t deflated = row_bytes + (row_bytes >> 12) + (row_bytes >> 14) + (row_bytes >> 25) + 13 + 6;
        const std::uint64_t idat_chunks = (deflated + 8191) / 8192;
        return 8 + 25 + 16 + 12 + deflated + 12 * idat_chunks;
    }
    static constexpr std::uint64_t largest_encoding(std::uint64_t width, std::uint64_t height) {
        return largest_encoding(height * (1 + 3 * width));
    }
    // Any image within max_side and max_pixels has at most 3 x max_pixels + max_side
    // bytes of filtered rows.
    static constexpr std::uint64_t largest_encoding_within_limits() {
        return largest_encoding(3 * max_pixels + max_side);
    }
    // The longest bitmap text (base64 of a PNG) accepted anywhere: that of the
    // largest encoding of an image within the limits.
    static constexpr std::uint64_t max_text_length() { return (largest_encoding_within_limits() + 2) / 3 * 4; }

    // Throws png::error for data that is not a readable PNG or too large an image.
    static std::unique_ptr<RgbImage> read(std::istream& in);
    static std::unique_ptr<RgbImage> read_bytes(std::string_view bytes);
    // Also throws png::std_error (path + ": " + the system's reason) when the file
    // cannot be opened, and png::error (path + ": " + why) for a path that names no
    // regular file (a FIFO or a device is never opened) or a file over max_file_bytes.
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
