#pragma once
// The PNG image holder: keeps an 8-bit RGB image (256 × 256 black at first), reads it
// from PNG files, default images and base64 text, writes it as PNG, and runs the
// generators, filters and transforms on it.
//
// Default images are the resources "default_<number>" of type "png", looked up in the
// main bundle and then in the plug-in's bundle (platform/bundle/BundleRegistry.h).
#include <cstdint>
#include <memory>
#include <string>

#include <boost/random/mersenne_twister.hpp>

#include "bitmap/CGaussianGenerator.h"
#include "bitmap/IBitmapHelper.h"
#include "bitmap/PngCodec.h"

namespace vxfx {

class CPngBitmapHelper : public IBitmapHelper {
public:
    static constexpr unsigned long default_width = 256;
    static constexpr unsigned long default_height = 256;
    // rand_mandelbrot gives up after this many views without enough detail.
    static constexpr int max_mandelbrot_attempts = 100;

    CPngBitmapHelper();
    ~CPngBitmapHelper() override;
    CPngBitmapHelper(const CPngBitmapHelper&) = delete;
    CPngBitmapHelper& operator=(const CPngBitmapHelper&) = delete;

    void* get_device_bitmap() const override;
    const std::string& get_id() const override;
    bool has_image() const override;
    void load_image(long* data, long number) override;
    void load_image(const std::string& path) override;
    void load_image_from_device_bitmap(void* bitmap) override;
    void save_image_to_file(const std::string& path) override;
    unsigned long get_width() const override;
    unsigned long get_height() const override;
    void fill_float_array(float* out, unsigned long size) override;
    std::string get_image_base64(unsigned long& width, unsigned long& height) override;
    void set_image_base64(const std::string& text, unsigned long width, unsigned long height) override;
    bool is_dirty() const override;
    void rotate_90deg(bool unused) override;
    void normalize(bool columns) override;
    void column_differences(bool absolute) override;
    void invert() override;
    void flip(bool rows) override;
    void randomize(double unused) override;
    void rand_mandelbrot(double mode) override;
    void convert_to_24bits() override;
    void set_from_float_array(float* data, unsigned long width, unsigned long height) override;

    // Restarts the random source from `seed`, for reproducible generators.
    void seed_random(std::uint32_t seed);

    // The image itself, for the tools and tests that inspect or prepare pixels.
    const RgbImage& image_data() const { return *image; }
    // Replaces the image (null is ignored).
    void set_image(std::unique_ptr<RgbImage> replacement);

private:
    void normalize_range(unsigned long first_column, unsigned long last_column);

    std::string id;
    bool dirty;
    boost::random::mt19937 random_engine;
    CGaussianGenerator gaussian;
    std::unique_ptr<RgbImage> image;
};

}  // namespace vxfx
