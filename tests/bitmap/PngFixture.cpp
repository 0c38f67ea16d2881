/*
 * Produces PNG data for the tests along two routes and takes it apart again. Well-formed images go
 * through libpng, which hands its output piece by piece to a callback that appends to a string.
 * Data that libpng would refuse to write, such as a huge header over junk or a chunk with a false
 * length, is put together by hand from big-endian numbers and CRCs. The chunk reader walks the
 * same layout in reverse. Nothing is kept between calls.
 */
#include "PngFixture.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <stdexcept>

namespace tsv::test {

namespace {

// libpng calls this many times per image. The io pointer is the string passed to png_set_write_fn,
// which must outlive the writing.
void append_to_string(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// Must be given although there is nothing to flush: with a null pointer libpng uses its default,
// which treats the io pointer as a FILE.
void flush_nothing(png_structp) {}

std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xffffffffu;
    // Read as unsigned, since a negative char would be sign-extended and spoil the upper 24 bits.
    for (unsigned char b : bytes) {
        crc ^= b;
        // 0 - 1 is all ones and 0 - 0 is zero, so the polynomial is applied just when the bit
        // shifted out is set, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

void put_u32(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v >> 24);
    out += static_cast<char>(v >> 16);
    out += static_cast<char>(v >> 8);
    out += static_cast<char>(v);
}

// The length counts the data alone, while the CRC covers type and data. An empty IEND therefore
// takes 12 bytes.
void put_chunk(std::string& out, const std::string& type, const std::string& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    out += body;
    put_u32(out, crc32(body));
}

// The caller makes sure that four bytes are available at this position.
std::uint32_t get_u32(const std::string& s, std::size_t at) {
    return (std::uint32_t{static_cast<unsigned char>(s[at])} << 24) |
           (std::uint32_t{static_cast<unsigned char>(s[at + 1])} << 16) |
           (std::uint32_t{static_cast<unsigned char>(s[at + 2])} << 8) | std::uint32_t{static_cast<unsigned char>(s[at + 3])};
}

// Users pass the length 8 themselves, as the array also holds a terminating zero.
const char signature[] = "\x89PNG\r\n\x1a\n";

}  // namespace

std::string write_png(const RawPng& raw) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Without error handlers of its own, libpng reports a failure by jumping back here, where it
    // is turned into an exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the fixture");
    }
    png_set_write_fn(png, &out, append_to_string, flush_nothing);
    png_set_IHDR(png, info, raw.width, raw.height, raw.bit_depth, raw.color_type,
                 raw.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Nine bytes give three entries; an incomplete triple at the end is ignored.
    for (std::size_t i = 0; i + 2 < raw.palette.size(); i += 3)
        palette.push_back(png_color{raw.palette[i], raw.palette[i + 1], raw.palette[i + 2]});
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_color_16 trans_value{};
    if (!raw.trns.empty()) {
        if (raw.color_type == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, raw.trns.data(), static_cast<int>(raw.trns.size()), nullptr);
        } else {
            // Joins two bytes, high one first: {0, 9} gives 9. Grey needs two bytes and RGB six.
            auto sample = [&](std::size_t i) {
                return static_cast<png_uint_16>((raw.trns[2 * i] << 8) | raw.trns[2 * i + 1]);
            };
            if (raw.color_type == PNG_COLOR_TYPE_GRAY) {
                trans_value.gray = sample(0);
            } else {
                trans_value.red = sample(0);
                trans_value.green = sample(1);
                trans_value.blue = sample(2);
            }
            png_set_tRNS(png, info, nullptr, 0, &trans_value);
        }
    }
    // Writes the header, palette and transparency, so those must be set before this and the rows
    // come after.
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    // Adam7 takes seven passes and a plain image one. The full rows are passed each time and
    // libpng picks out the pixels of the pass.
    for (int pass = 0; pass < passes; ++pass)
        for (const auto& row : raw.rows) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string png_with_chunk(const std::string& png, const std::string& type, const std::string& data,
                           bool before_image, std::uint32_t declared_length) {
    const std::size_t at = png.find(before_image ? "IDAT" : "IEND");
    // The type is preceded by its four-byte length, so the chunk starts at at - 4. Without the
    // wanted chunk the data is returned unchanged.
    if (at == std::string::npos || at < 4) return png;
    std::string chunk;
    put_u32(chunk, declared_length != 0 ? declared_length : static_cast<std::uint32_t>(data.size()));
    chunk += type + data;
    put_u32(chunk, crc32(type + data));
    return png.substr(0, at - 4) + chunk + png.substr(at - 4);
}

std::string png_header_only(std::uint32_t width, std::uint32_t height) {
    std::string out(signature, 8);
    std::string ihdr;
    put_u32(ihdr, width);
    put_u32(ihdr, height);
    // The explicit length is needed because the string contains zero bytes.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    put_chunk(out, "IHDR", ihdr);
    put_chunk(out, "IDAT", std::string("\x78\x9c\x01\x02\x03\x04", 6));
    put_chunk(out, "IEND", "");
    return out;
}

std::vector<PngChunk> read_chunks(const std::string& png) {
    std::vector<PngChunk> chunks;
    if (png.size() < 8 || png.compare(0, 8, std::string(signature, 8)) != 0) return chunks;
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::uint32_t length = get_u32(png, at);
        // A chunk that runs past the end stops the walk; the complete ones before it are still
        // returned. CRCs are not checked.
        if (at + 12 + length > png.size()) break;
        chunks.push_back({png.substr(at + 4, 4), png.substr(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

}  // namespace tsv::test
