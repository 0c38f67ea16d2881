/*
 * Writes and reads back small media files through libpng and libsndfile, moving between the
 * separate values a test works with and the interleaved rows and frames that the libraries take. A
 * file that cannot be opened makes the writers throw, while read_wav returns false and read_bytes
 * gives an empty vector.
 */
#include "tests/support/TestFiles.h"

#include <png.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tsv::test {

void write_png(const std::string& path, int width, int height, std::uint32_t (*pattern)(int, int)) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error in the calls below jumps back here with a non-zero value, so that the
    // structures and the file are released before the exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        throw std::runtime_error("writing " + path + " failed");
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = pattern(x, y);
            // The casts keep the low eight bits: 0x112233 gives 0x11, 0x22 and 0x33.
            row[x * 3] = static_cast<png_byte>(rgb >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(rgb >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(rgb);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

void write_wav(const std::string& path, int rate, const std::vector<float>& left, const std::vector<float>& right) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) throw std::runtime_error("cannot write " + path);
    // The length of left sets the frame count, so right must be at least as long.
    std::vector<float> frames(left.size() * 2);
    for (std::size_t i = 0; i < left.size(); ++i) {
        frames[2 * i] = left[i];
        frames[2 * i + 1] = right[i];
    }
    sf_writef_float(file, frames.data(), static_cast<sf_count_t>(left.size()));
    sf_close(file);
}

bool read_wav(const std::string& path, int& rate, std::vector<float>& left, std::vector<float>& right) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return false;
    std::vector<float> frames(static_cast<std::size_t>(info.frames) * info.channels);
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    rate = info.samplerate;
    left.resize(static_cast<std::size_t>(info.frames));
    right.resize(static_cast<std::size_t>(info.frames));
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = frames[i * info.channels];
        // A mono file gives the same samples on both sides; of more than two channels the first
        // two are kept.
        right[i] = frames[i * info.channels + (info.channels > 1 ? 1 : 0)];
    }
    return true;
}

std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string base64(const std::vector<std::uint8_t>& bytes) {
    static const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        // The group is always filled to 24 bits, with zeros for missing bytes. A last group of the
        // single byte 0x4D gives n = 1 and v = 0x4D0000, so the first two digits are 19 and 16, T
        // and Q, and the rest is padding: "TQ==".
        for (std::size_t k = 0; k < 3; ++k) v = (v << 8) | (k < n ? bytes[i + k] : 0);
        for (std::size_t k = 0; k < 4; ++k) out += k <= n ? alphabet[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

}  // namespace tsv::test
