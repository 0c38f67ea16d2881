/*
 * Holds one RGB image and loads, exports, filters and generates its pixels. Loading and rotating
 * build a separate image and then swap the pointer, while the filters and generators write into
 * the current pixels and raise the dirty flag. The two generators draw from one Gaussian source
 * over one engine, so their results depend on the seed and on every draw made before. Greys and
 * bytes are converted by the pixel_math functions, and PNG data passes through PngCodec.
 */
#include "bitmap/CPngBitmapHelper.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

#include "bitmap/Base64.h"
#include "bitmap/CMandelbrotView.h"
#include "bitmap/PixelMath.h"
#include "platform/bundle/BundleRegistry.h"
#include "platform/graphics/DeviceImage.h"

namespace vxfx {

using namespace pixel_math;

// gaussian keeps a reference to random_engine, so both must live in the same object. Seeding in
// the body is early enough, because constructing gaussian draws nothing.
CPngBitmapHelper::CPngBitmapHelper()
    : id("BitmapHelper"),
      dirty(false),
      gaussian(random_engine, 0.0, 2.0),
      image(std::make_unique<RgbImage>(default_width, default_height)) {
    // The clock in seconds plus this object's address (mod 2^32), so that helpers made
    // within the same second still draw different sequences.
    const auto now = static_cast<std::uint64_t>(std::time(nullptr));
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&random_engine));
    random_engine.seed(static_cast<std::uint32_t>(now + address));
}

CPngBitmapHelper::~CPngBitmapHelper() = default;

void CPngBitmapHelper::seed_random(std::uint32_t seed) {
    random_engine.seed(seed);
    // Without this, the first variate after seeding could be the kept half of a pair drawn from
    // the old sequence.
    gaussian.reset();
}

void CPngBitmapHelper::set_image(std::unique_ptr<RgbImage> replacement) {
    // Other methods dereference the image without a test, so a null must not replace it.
    if (replacement) image = std::move(replacement);
}

void* CPngBitmapHelper::get_device_bitmap() const {
    // The device image is made from PNG bytes encoded anew on each call, and this object keeps no
    // record of it.
    const std::string bytes = PngCodec::encode(*image);
    auto* device = tsv::platform::DeviceImage::create_from_png(bytes.data(), bytes.size());
    if (!device) throw png::error("cannot make a device image of the bitmap");
    return device->handle();
}

const std::string& CPngBitmapHelper::get_id() const { return id; }

bool CPngBitmapHelper::has_image() const { return image != nullptr; }

void CPngBitmapHelper::load_image(long*, long number) {
    const std::string name = "default_" + std::to_string(number);
    auto& bundles = tsv::platform::BundleRegistry::instance();
    std::optional<std::string> bytes;
    if (auto main = bundles.main_bundle()) bytes = main->read_resource(name, "png");
    // The plug-in's bundle is asked both when there is no main bundle and when the main one yields
    // no bytes.
    if (!bytes) {
        if (auto plugin = bundles.bundle_with_identifier(tsv::platform::plugin_bundle_identifier))
            bytes = plugin->read_resource(name, "png");
    }
    if (!bytes) {
        // No such default image: the holder is left with an empty image.
        image = std::make_unique<RgbImage>(0, 0);
        return;
    }
    image = PngCodec::read_bytes(*bytes);
}

// The assignment happens only after the read returns, so a read that throws leaves the former
// image in place.
void CPngBitmapHelper::load_image(const std::string& path) { image = PngCodec::read_file(path); }

void CPngBitmapHelper::load_image_from_device_bitmap(void*) {}

void CPngBitmapHelper::save_image_to_file(const std::string& path) { PngCodec::write_file(*image, path); }

unsigned long CPngBitmapHelper::get_width() const { return image->get_width(); }

unsigned long CPngBitmapHelper::get_height() const { return image->get_height(); }

// Writes column by column: pixel (x, y) goes to out[x × height + y], so at height 256 pixel (2, 3)
// lands at 515. The size argument is not consulted; out must have room for width × height floats.
void CPngBitmapHelper::fill_float_array(float* out, unsigned long) {
    const unsigned long width = image->get_width();
    const unsigned long height = image->get_height();
    for (unsigned long y = 0; y < height; ++y) {
        const auto& row = (*image)[y];
        float* target = out + y;
        for (unsigned long x = 0; x < width; ++x, target += height) *target = 2.0f * grey_value(row[x]) - 1.0f;
    }
}

std::string CPngBitmapHelper::get_image_base64(unsigned long& width, unsigned long& height) {
    // Without an image the text is empty and width and height keep the caller's values.
    if (!image) return std::string();
    std::string text;
    base64::encode(PngCodec::encode(*image), text, false);
    width = image->get_width();
    height = image->get_height();
    return text;
}

void CPngBitmapHelper::set_image_base64(const std::string& text, unsigned long, unsigned long) {
    // The image is replaced only by a PNG that reads completely; a text that does not
    // decode to one leaves the current image in place. A text longer than that of any
    // bitmap within the size limits is refused unread: the program slots keep the text
    // as given, and 32 of them must fit a preset bank.
    if (text.size() > PngCodec::max_text_length())
        throw png::error("bitmap text of " + std::to_string(text.size()) + " characters is longer than that of any "
                         "bitmap within the size limits");
    // The size comes from the PNG itself; the width and height passed in play no part.
    image = PngCodec::read_bytes(base64::decode(text));
}

bool CPngBitmapHelper::is_dirty() const { return dirty; }

// Exchanges rows and columns: in a 10 × 4 image the pixel at column 5, row 2 moves to column 2,
// row 5 of a 4 × 10 one. Doing it twice restores the image. The size changes, so it cannot be done
// in place.
void CPngBitmapHelper::rotate_90deg(bool) {
    const unsigned long width = image->get_width();
    const unsigned long height = image->get_height();
    auto turned = std::make_unique<RgbImage>(height, width);
    for (unsigned long y = 0; y < height; ++y) {
        const auto& row = (*image)[y];
        for (unsigned long x = 0; x < width; ++x) (*turned)[x][y] = row[x];
    }
    image = std::move(turned);
}

// Finds the lowest and highest grey in columns first_column up to but not including last_column,
// then stretches the channels of those columns by these bounds. The bounds come from the grey, yet
// they apply to red, green and blue separately.
void CPngBitmapHelper::normalize_range(unsigned long first_column, unsigned long last_column) {
    const unsigned long height = image->get_height();
    // The bounds start crossed, so that the first greys met replace them.
    float lo = 1.0f;
    float hi = 0.0f;
    for (unsigned long x = first_column; x < last_column; ++x)
        for (unsigned long y = 0; y < height; ++y) {
            const float v = grey_value((*image)[y][x]);
            if (lo > v) lo = v;
            if (v > hi) hi = v;
        }
    const float offset = 255.0f * lo;
    const float range = hi - lo;
    auto stretch = [offset, range](png::byte c) {
        // With lo = 0.2 and hi = 0.6 the offset is 51 and the range 0.4, so a channel of 102
        // becomes 51 / 0.4 = 127.5, truncated to 127.
        return low_byte(trunc_int32((static_cast<float>(c) - offset) / range));
    };
    for (unsigned long y = 0; y < height; ++y) {
        auto& row = (*image)[y];
        for (unsigned long x = first_column; x < last_column; ++x) {
            auto& p = row[x];
            p = png::rgb_pixel(stretch(p.red), stretch(p.green), stretch(p.blue));
        }
    }
}

void CPngBitmapHelper::normalize(bool columns) {
    const unsigned long width = image->get_width();
    if (columns) {
        // Each column is stretched by its own bounds, so brightness differences between columns
        // are not kept; the other branch uses one pair of bounds for the whole image.
        for (unsigned long x = 0; x < width; ++x) normalize_range(x, x + 1);
    } else {
        normalize_range(0, width);
    }
    dirty = true;
}

// Replaces each grey by its difference from the pixel above it. prev is not reset between columns,
// so the top pixel of a column is compared with the bottom one of the column before, and the very
// first with 0.
void CPngBitmapHelper::column_differences(bool absolute) {
    const unsigned long width = image->get_width();
    const unsigned long height = image->get_height();
    float prev = 0.0f;
    for (unsigned long x = 0; x < width; ++x)
        for (unsigned long y = 0; y < height; ++y) {
            auto& p = (*image)[y][x];
            const float v = grey_value(p);
            const float d = v - prev;
            float s;
            if (absolute) {
                // Doubled and capped at 1: a difference of 0.25 gives 0.5, thus 127, and one of
                // 0.5 or more gives 255.
                s = 2.0f * std::fabs(d);
                if (!(s <= 1.0f)) s = 1.0f;
            } else {
                // Maps -1 to 1 onto 0 to 1, so no change comes out as mid grey: 0.5 × 255
                // truncates to 127.
                s = d * 0.5f + 0.5f;
            }
            p = grey_pixel(low_byte(trunc_int32(static_cast<double>(s) * 255.0)));
            // Keeps the grey read before the pixel was overwritten; reading it back would compare
            // with a difference instead.
            prev = v;
        }
    dirty = true;
}

void CPngBitmapHelper::invert() {
    const unsigned long height = image->get_height();
    for (unsigned long y = 0; y < height; ++y)
        for (auto& p : (*image)[y]) {
            p.red = static_cast<png::byte>(255 - p.red);
            p.green = static_cast<png::byte>(255 - p.green);
            p.blue = static_cast<png::byte>(255 - p.blue);
        }
    dirty = true;
}

void CPngBitmapHelper::flip(bool rows) {
    const unsigned long width = image->get_width();
    const unsigned long height = image->get_height();
    // A one-directional copy in place: each pixel takes the current value of its
    // mirror, so the result is symmetric and the far half keeps its pixels.
    if (rows) {
        for (unsigned long x = 0; x < width; ++x)
            for (unsigned long y = 0; y < height; ++y) (*image)[y][x] = (*image)[height - 1 - y][x];
    } else {
        for (unsigned long y = 0; y < height; ++y) {
            auto& row = (*image)[y];
            // A row of 1 2 3 4 becomes 4 3 3 4: the second half reads pixels already replaced.
            for (unsigned long x = 0; x < width; ++x) row[x] = row[width - 1 - x];
        }
    }
    dirty = true;
}

void CPngBitmapHelper::randomize(double) {
    const unsigned long width = image->get_width();
    const unsigned long height = image->get_height();
    // The column order decides which pixel gets which draw, so swapping the loops would change the
    // image a given seed produces.
    for (unsigned long x = 0; x < width; ++x)
        for (unsigned long y = 0; y < height; ++y) {
            const double z = gaussian();
            (*image)[y][x] = grey_pixel(low_byte(trunc_int32(z * 255.0)));
        }
    dirty = true;
}

void CPngBitmapHelper::rand_mandelbrot(double mode) {
    const unsigned long width = image->get_width();
    const unsigned long height = image->get_height();
    // A view is accepted with more than 10 jumps, which needs more than 10 pixels.
    constexpr int accepted_jumps = 10;
    // Returning here also leaves the random sequence where it was.
    if (width * height <= static_cast<unsigned long>(accepted_jumps)) return;
    std::vector<std::uint16_t> escape;
    for (int attempt = 0; attempt < max_mandelbrot_attempts; ++attempt) {
        // Separate statements fix the order of the three draws, which as constructor arguments
        // would be unspecified. The source has deviation 2, so cx and cy have deviation 1 and span
        // 0.1. A rejected view has used up its draws, and the next attempt continues the sequence.
        const float cx = static_cast<float>(0.5 * gaussian());
        const float cy = static_cast<float>(0.5 * gaussian());
        const float span = static_cast<float>(0.05 * gaussian());
        const CMandelbrotView view(cx, cy, span, mode);
        if (view.render(width, height, escape) <= accepted_jumps) continue;
        const std::uint16_t* n = escape.data();
        for (unsigned long y = 0; y < height; ++y) {
            auto& row = (*image)[y];
            // escape is in row-major order, so one running pointer serves all rows. The remainder
            // folds 0 to 600 into a byte: 600 becomes 90, and 255 becomes 0.
            for (unsigned long x = 0; x < width; ++x) row[x] = grey_pixel(static_cast<std::uint8_t>(*n++ % 255));
        }
        // The qualified name bypasses virtual dispatch, so an override in a derived class is not
        // called here.
        CPngBitmapHelper::normalize(false);
        dirty = true;
        return;
    }
    // No view with enough detail: the image stays as it was.
}

// Nothing to convert, as the image is already held with 8 bits for each of three channels.
void CPngBitmapHelper::convert_to_24bits() {}

void CPngBitmapHelper::set_from_float_array(float*, unsigned long, unsigned long) {}

}  // namespace vxfx
