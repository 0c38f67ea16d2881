#include "bitmap/PngCodec.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/files/OutputFile.h"

namespace vxfx {

namespace {

// png++'s conversion to 8-bit RGB, preceded by the size check on the header just read.
struct BoundedRgbConversion {
    template <class Reader>
    void operator()(Reader& io) const {
        const std::uint64_t width = io.get_width();
        const std::uint64_t height = io.get_height();
        if (width > PngCodec::max_side || height > PngCodec::max_side || width * height > PngCodec::max_pixels)
            throw png::error("PNG image of " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels is too large (at most " + std::to_string(PngCodec::max_side) +
                             " pixels per side and " + std::to_string(PngCodec::max_pixels) + " in all)");
        png::convert_color_space<png::rgb_pixel>()(io);
    }
};

}  // namespace

std::unique_ptr<RgbImage> PngCodec::read(std::istream& in) {
    auto image = std::make_unique<RgbImage>();
    image->read_stream(in, BoundedRgbConversion());
    return image;
}

std::unique_ptr<RgbImage> PngCodec::read_bytes(std::string_view bytes) {
    std::istringstream in{std::string(bytes), std::ios::binary};
    return read(in);
}

std::unique_ptr<RgbImage> PngCodec::read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) throw png::std_error(path, errno);
    in.exceptions(std::ios::badbit);
    return read(in);
}

std::string PngCodec::encode(const RgbImage& image) {
    std::ostringstream out(std::ios::binary);
    // png++ writes through a non-const image; writing does not change it.
    const_cast<RgbImage&>(image).write_stream(out);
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
