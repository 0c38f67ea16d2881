// PNG bytes as files and default images deliver them. Whatever the codec accepts must
// encode again, read back to the same pixels, and survive every generator, filter and
// transform of the image holder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "bitmap/Base64.h"
#include "bitmap/CPngBitmapHelper.h"
#include "bitmap/PngCodec.h"

namespace {

bool same_pixels(const vxfx::RgbImage& a, const vxfx::RgbImage& b) {
    if (a.get_width() != b.get_width() || a.get_height() != b.get_height()) return false;
    for (png::uint_32 y = 0; y < a.get_height(); ++y) {
        for (png::uint_32 x = 0; x < a.get_width(); ++x) {
            const png::rgb_pixel p = a.get_pixel(x, y), q = b.get_pixel(x, y);
            if (p.red != q.red || p.green != q.green || p.blue != q.blue) return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<vxfx::RgbImage> image;
    try {
        image = vxfx::PngCodec::read_bytes(bytes);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return 0;
    }
    if (!image) std::abort();
    const std::string encoded = vxfx::PngCodec::encode(*image);
    if (!same_pixels(*vxfx::PngCodec::read_bytes(encoded), *image)) std::abort();

    // The same image in a holder, through every operation that reshapes it. Images
    // this large would only make the run slow without reaching new code.
    if (std::uint64_t(image->get_width()) * image->get_height() > 512 * 512) return 0;
    vxfx::CPngBitmapHelper holder;
    holder.seed_random(1);
    holder.set_image_base64(base64::encode(bytes), 0, 0);
    std::unique_ptr<float[]> grey(new float[std::size_t(holder.get_width()) * holder.get_height()]);
    const unsigned operations = size > 0 ? data[size - 1] : 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
        if (!(operations & (1u << bit))) continue;
        switch (bit) {
            case 0: holder.normalize(false); break;
            case 1: holder.normalize(true); break;
            case 2: holder.column_differences(false); break;
            case 3: holder.column_differences(true); break;
            case 4: holder.invert(); break;
            case 5: holder.flip(true); break;
            case 6: holder.flip(false); break;
            case 7: holder.rotate_90deg(true); break;
        }
    }
    const unsigned long w = holder.get_width(), h = holder.get_height();
    if (std::uint64_t(w) * h != std::uint64_t(image->get_width()) * image->get_height()) std::abort();
    holder.fill_float_array(grey.get(), w * h);
    for (unsigned long i = 0; i < w * h; ++i)
        if (!(grey[i] >= -1.0f && grey[i] <= 1.0f)) std::abort();
    unsigned long sw = 0, sh = 0;
    holder.get_image_base64(sw, sh);
    return 0;
}
