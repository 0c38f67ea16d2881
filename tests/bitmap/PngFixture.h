#pragma once
// PNG files of any colour type, bit depth and interlace method, written with libpng
// itself, and a reader of the chunk list of PNG data.
#include <cstdint>
#include <string>
#include <vector>

namespace tsv::test {

struct RawPng {
    RawPng() = default;
    RawPng(std::uint32_t w, std::uint32_t h, int type, int depth, bool adam7 = false)
        : width(w), height(h), color_type(type), bit_depth(depth), interlaced(adam7) {}

    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int color_type = 2;  // PNG_COLOR_TYPE_RGB
    int bit_depth = 8;
    bool interlaced = false;
    std::vector<std::uint8_t> palette;  // r, g, b triples
    std::vector<std::uint8_t> trns;     // palette alphas, or one 16-bit sample value per channel (big-endian)
    std::vector<std::vector<std::uint8_t>> rows;  // packed sample bytes as stored in the file
};

// The PNG encoding of `png`, written by libpng.
std::string write_png(const RawPng& png);

// A signature, an IHDR declaring width × height (8-bit RGB), one IDAT chunk of junk
// and IEND: enough for a reader to get past the header.
std::string png_header_only(std::uint32_t width, std::uint32_t height);

// png with one more chunk of the given type and data inserted before the first IDAT
// (before_image) or before IEND; its length field says declared_length (the data's
// size when 0), and its CRC is that of the data.
std::string png_with_chunk(const std::string& png, const std::string& type, const std::string& data,
                           bool before_image, std::uint32_t declared_length = 0);

struct PngChunk {
    std::string type;
    std::string data;
};
// The chunks of PNG data (empty when the signature is missing).
std::vector<PngChunk> read_chunks(const std::string& png);

}  // namespace tsv::test
