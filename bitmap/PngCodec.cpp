#include "bitmap/PngCodec.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/files/OutputFile.h"

#include "platform/files/RegularFile.h"

namespace vxfx {

namespace {

// libpng's reader with bounds on what a file can make it allocate, and without the
// warnings libpng would print on the standard error stream. png++'s own read sets
// nothing of this, and sets it too late to matter (after the chunks before the image
// data were read), so the steps of its read are taken here with this reader.
class BoundedReader : public png::reader<std::istream> {
public:
    explicit BoundedReader(std::istream& in) : png::reader<std::istream>(in) {
        png_struct* png = get_png_struct();
        png_set_error_fn(png, png_get_error_ptr(png), &png::io_base::raise_error, &keep_warning);
        png_set_read_fn(png, png_get_io_ptr(png), &read_exactly);
        png_set_user_limits(png, PngCodec::max_side, PngCodec::max_side);
        png_set_chunk_malloc_max(png, PngCodec::max_chunk_bytes);
        png_set_chunk_cache_max(png, PngCodec::max_cached_chunks);
        // Text, profiles and the other ancillary chunks are never used: they are
        // skipped unread (their CRC is not checked either).
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
        static const png_byte unused[] = {'b', 'K', 'G', 'D', 0, 'c', 'H', 'R', 'M', 0, 'e', 'X', 'I', 'f', 0,
                                          'h', 'I', 'S', 'T', 0, 'i', 'C', 'C', 'P', 0, 'i', 'T', 'X', 't', 0,
                                          'o', 'F', 'F', 's', 0, 'p', 'C', 'A', 'L', 0, 'p', 'H', 'Y', 's', 0,
                                          's', 'B', 'I', 'T', 0, 's', 'C', 'A', 'L', 0, 's', 'P', 'L', 'T', 0,
                                          's', 'R', 'G', 'B', 0, 't', 'E', 'X', 't', 0, 't', 'I', 'M', 'E', 0,
                                          'z', 'T', 'X', 't', 0};
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, unused, int(sizeof unused / 5));
    }

    // Whether libpng warned that the header exceeds the limits (it then fails with
    // "Invalid IHDR data").
    bool beyond_limits = false;

private:
    // png++'s reader says "istream::read() failed" when the data ends early, which is
    // what a chunk that declares more bytes than follow it (up to 2 GiB) leads to.
    static void read_exactly(png_struct* png, png_byte* data, std::size_t length) {
        auto* in = static_cast<std::istream*>(png_get_io_ptr(png));
        in->read(reinterpret_cast<char*>(data), static_cast<std::streamsize>(length));
        if (!in->good())
            png_error(png, "the PNG data ends early: it is cut short, or a chunk says it is longer than what follows it");
    }

    static void keep_warning(png_struct* png, const char* message) {
        auto* reader = static_cast<BoundedReader*>(static_cast<png::io_base*>(png_get_error_ptr(png)));
        if (message && std::strstr(message, "exceeds user limit")) reader->beyond_limits = true;
    }
};

// libpng's writer without its warnings on the standard error stream.
class QuietWriter : public png::writer<std::ostream> {
public:
    explicit QuietWriter(std::ostream& out) : png::writer<std::ostream>(out) {
        png_struct* png = get_png_struct();
        png_set_error_fn(png, png_get_error_ptr(png), &png::io_base::raise_error, &drop_warning);
    }

private:
    static void drop_warning(png_struct*, const char*) {}
};

// The size check on the header just read.
void check_size(std::uint64_t width, std::uint64_t height) {
    if (width > PngCodec::max_side || height > PngCodec::max_side || width * height > PngCodec::max_pixels)
        throw png::error("PNG image of " + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels is too large (at most " + std::to_string(PngCodec::max_side) +
                         " pixels per side and " + std::to_string(PngCodec::max_pixels) + " in all)");
}

}  // namespace

std::unique_ptr<RgbImage> PngCodec::read(std::istream& in) {
    BoundedReader reader(in);
    try {
        reader.read_info();
    } catch (const png::error&) {
        // libpng's own check of the header against the limits set above.
        if (!reader.beyond_limits) throw;
        throw png::error(std::string("PNG image is too large (at most ") + std::to_string(PngCodec::max_side) +
                         " pixels per side)");
    }
    const std::uint32_t width = reader.get_width();
    const std::uint32_t height = reader.get_height();
    check_size(width, height);
    png::convert_color_space<png::rgb_pixel>()(reader);
    std::size_t passes = 1;
    if (reader.get_interlace_type() != png::interlace_none) passes = reader.set_interlace_handling();
    reader.update_info();
    if (reader.get_color_type() != png::color_type_rgb || reader.get_bit_depth() != 8)
        throw std::logic_error("color type and/or bit depth mismatch in png::consumer::read()");

    auto image = std::make_unique<RgbImage>(width, height);
    image->set_interlace_type(reader.get_interlace_type());
    image->set_compression_type(reader.get_compression_type());
    image->set_filter_type(reader.get_filter_type());
    image->set_gamma(reader.get_image_info().get_gamma());
    for (std::size_t pass = 0; pass < passes; ++pass)
        for (std::uint32_t y = 0; y < height; ++y)
            reader.read_row(reinterpret_cast<png::byte*>(image->get_row(y).data()));
    reader.read_end_info();
    return image;
}

std::unique_ptr<RgbImage> PngCodec::read_bytes(std::string_view bytes) {
    std::istringstream in{std::string(bytes), std::ios::binary};
    return read(in);
}

std::unique_ptr<RgbImage> PngCodec::read_file(const std::string& path) {
    std::string bytes;
    try {
        bytes = tsv::platform::RegularFile::read(path, max_file_bytes);
    } catch (const tsv::platform::RegularFile::Error& e) {
        if (e.error_number() != 0) throw png::std_error(path, e.error_number());
        throw png::error(path + ": " + e.what());
    }
    try {
        return read_bytes(bytes);
    } catch (const png::error& e) {
        // libpng's words ("Not a PNG file") say nothing of which file it was.
        std::string why = e.what();
        if (!why.empty() && why[0] >= 'A' && why[0] <= 'Z' && (why.size() < 2 || !(why[1] >= 'A' && why[1] <= 'Z')))
            why[0] = static_cast<char>(why[0] - 'A' + 'a');
        throw png::error("'" + path + "': " + why);
    }
}

std::string PngCodec::encode(const RgbImage& image) {
    // The steps of png++'s own write, with a writer that keeps quiet.
    std::ostringstream out(std::ios::binary);
    QuietWriter writer(out);
    writer.set_width(image.get_width());
    writer.set_height(image.get_height());
    writer.set_color_type(png::color_type_rgb);
    writer.set_bit_depth(8);
    writer.set_interlace_type(image.get_interlace_type());
    writer.set_compression_type(image.get_compression_type());
    writer.set_filter_type(image.get_filter_type());
    writer.get_info().set_gamma(image.get_gamma());
    writer.write_info();
    const std::size_t passes = image.get_interlace_type() != png::interlace_none ? writer.set_interlace_handling() : 1;
    for (std::size_t pass = 0; pass < passes; ++pass)
        for (std::uint32_t y = 0; y < image.get_height(); ++y)
            writer.write_row(const_cast<png::byte*>(reinterpret_cast<const png::byte*>(image.get_row(y).data())));
    writer.write_end_info();
    return std::move(out).str();
}

void PngCodec::write_file(const RgbImage& image, const std::string& path) {
    const std::string bytes = encode(image);
    try {
        tsv::platform::OutputFile out(path);
        out.write(bytes);
        out.commit();
    } catch (const std::system_error& e) {
        throw png::std_error(path, e.code().value());
    } catch (const std::runtime_error& e) {
        throw png::error(e.what());
    }
}

}  // namespace vxfx
