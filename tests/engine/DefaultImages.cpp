/*
 * Generates the test images from a formula, so a test can compute the expected grey level of a
 * pixel without opening the PNG. A static initializer registers the environment before the tests
 * run; its SetUp writes both images before registering the folder, and its TearDown undoes this in
 * reverse order.
 */
#include "tests/engine/DefaultImages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "bitmap/PngCodec.h"
#include "platform/bundle/BundleRegistry.h"

namespace tsv::test {

// The remainder is taken before the cast, so levels fit a byte: 2 to 252 for image 0, 20 to 219
// otherwise. Pixel (40, 10) of image 0 gives 310 % 251 + 2 = 61.
std::uint8_t default_image_level(int number, unsigned x, unsigned y) {
    if (number == 0) return static_cast<std::uint8_t>((x * 7 + y * 3) % 251 + 2);
    return static_cast<std::uint8_t>((x * x + y) % 200 + 20);
}

namespace {

class DefaultImageBundle : public ::testing::Environment {
public:
    void SetUp() override {
        std::random_device device;
        const auto base = std::filesystem::temp_directory_path();
        do {
            // create_directory returns false for a folder that already exists, so the loop draws
            // another number and never shares a folder with another run.
            folder_ = base / ("tsv-engine-bundle-" + std::to_string(device()));
        } while (!std::filesystem::create_directory(folder_));
        for (int number = 0; number < 2; ++number) {
            vxfx::RgbImage image(256, 256);
            for (unsigned y = 0; y < 256; ++y)
                for (unsigned x = 0; x < 256; ++x) {
                    const std::uint8_t level = default_image_level(number, x, y);
                    image[y][x] = png::rgb_pixel(level, level, level);
                }
            vxfx::PngCodec::write_file(image, (folder_ / ("default_" + std::to_string(number) + ".png")).string());
        }
        REGISTER_BUNDLE(folder_);
    }

    void TearDown() override {
        tsv::platform::BundleRegistry::instance().unregister_bundle(tsv::platform::plugin_bundle_identifier);
        std::error_code ec;
        // With an error code the removal does not throw, so a leftover file cannot fail the test
        // run.
        std::filesystem::remove_all(folder_, ec);
    }

private:
    std::filesystem::path folder_;
};

// Owned by GoogleTest from here on.
[[maybe_unused]] ::testing::Environment* const bundle = ::testing::AddGlobalTestEnvironment(new DefaultImageBundle);

}  // namespace

}  // namespace tsv::test
