// Resource bundles and the default images they hold.
#include <gtest/gtest.h>

#include <png.h>

#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "ImageFixture.h"
#include "PngFixture.h"
#include "bitmap/Base64.h"
#include "bitmap/BitmapText.h"
#include "bitmap/CPngBitmapHelper.h"
#include "bitmap/PngCodec.h"
#include "platform/bundle/BundleRegistry.h"
#include "tests/support/ScratchFolder.h"

namespace {

using namespace tsv::test;
using tsv::platform::BundleRegistry;
using tsv::platform::plugin_bundle_identifier;

// Encodes a one-colour image to PNG bytes in memory, so a test can store it under a chosen name
// and later recognise the loaded image by its size or colour.
std::string png_of(unsigned long width, unsigned long height, png::rgb_pixel colour) {
    return vxfx::PngCodec::encode(*make_image(width, height, [&](unsigned long, unsigned long) { return colour; }));
}

// Points the registry at temporary folders and puts the previous state back afterwards.
class BundleFixture : public testing::Test {
protected:
    void SetUp() override {
        auto& registry = BundleRegistry::instance();
        // Both lookups run before the registry is changed. An optional left empty records that
        // nothing was registered, which TearDown has to tell apart from a folder.
        if (auto main = registry.main_bundle()) saved_main = main->folder();
        if (auto plugin = registry.bundle_with_identifier(plugin_bundle_identifier)) saved_plugin = plugin->folder();
        // An empty path clears the main bundle, so main_bundle() gives nothing until a test sets
        // one.
        registry.set_main_bundle({});
        registry.register_bundle(plugin_bundle_identifier, plugin_folder.root());
    }
    void TearDown() override {
        auto& registry = BundleRegistry::instance();
        // With no main bundle saved, value_or yields the empty path, the same value SetUp uses to
        // clear it.
        registry.set_main_bundle(saved_main.value_or(std::filesystem::path()));
        // The registry outlives the fixture object, so an identifier that was unknown before has
        // to be removed again, or later tests would look into this test's folder.
        if (saved_plugin)
            registry.register_bundle(plugin_bundle_identifier, *saved_plugin);
        else
            registry.unregister_bundle(plugin_bundle_identifier);
    }

    // GoogleTest builds a new fixture object for each test and destroys it after TearDown, so both
    // folders still belong to the test while the registry is being restored.
    ScratchFolder plugin_folder;
    ScratchFolder main_folder;
    std::optional<std::filesystem::path> saved_main;
    std::optional<std::filesystem::path> saved_plugin;
};

TEST_F(BundleFixture, FindsResourcesByNameAndType) {
    // The content is no PNG on purpose: finding and reading a resource goes by name and type and
    // does not decode anything.
    plugin_folder.write("default_0.png", "zero");
    plugin_folder.write("tessivarabout.html", "<html/>");
    auto bundle = BundleRegistry::instance().bundle_with_identifier(plugin_bundle_identifier);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->find_resource("default_0", "png"), plugin_folder.root() / "default_0.png");
    EXPECT_EQ(bundle->read_resource("tessivarabout", "html"), std::optional<std::string>("<html/>"));
    // Name and type must both match. A miss gives an empty result from find_resource and from
    // read_resource alike, not an exception.
    EXPECT_FALSE(bundle->find_resource("default_0", "jpg"));
    EXPECT_FALSE(bundle->find_resource("default_1", "png"));
    EXPECT_FALSE(bundle->read_resource("default_1", "png"));
}

TEST_F(BundleFixture, NamesCannotLeaveTheFolder) {
    std::filesystem::create_directory(plugin_folder.root() / "sub");
    // This file really exists, so the miss for "sub/inner" below comes from refusing the separator
    // and not from an absent file. In the same way "..png" is what the name "." with type "png"
    // would be joined to.
    plugin_folder.write("sub/inner.png", "x");
    plugin_folder.write("..png", "x");
    auto bundle = BundleRegistry::instance().bundle_with_identifier(plugin_bundle_identifier);
    ASSERT_TRUE(bundle);
    for (const char* name : {"sub/inner", "../inner", "", ".", ".."})
        EXPECT_FALSE(bundle->find_resource(name, "png")) << name;
    EXPECT_FALSE(bundle->find_resource("sub", "")) << "a folder is not a resource";
}

TEST_F(BundleFixture, RegistrationsAreByIdentifierAndAbsolute) {
    auto& registry = BundleRegistry::instance();
    EXPECT_FALSE(registry.bundle_with_identifier("org.example.unknown"));
    // The test does not create this folder: registering takes a path that need not exist yet, and
    // the expected value is worked out from the current directory by text alone.
    registry.register_bundle("org.example.other", "relative/folder");
    auto other = registry.bundle_with_identifier("org.example.other");
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->folder().is_absolute());
    EXPECT_EQ(other->folder(), (std::filesystem::current_path() / "relative/folder").lexically_normal());
    // Registering a known identifier again replaces its folder.
    registry.register_bundle("org.example.other", main_folder.root());
    EXPECT_EQ(registry.bundle_with_identifier("org.example.other")->folder(), main_folder.root());
    registry.unregister_bundle("org.example.other");
    EXPECT_FALSE(registry.bundle_with_identifier("org.example.other"));
    EXPECT_FALSE(registry.main_bundle());
    // The macro takes only a folder and registers it under the plug-in identifier, here in place
    // of the one from SetUp.
    REGISTER_BUNDLE(main_folder.root());
    EXPECT_EQ(registry.bundle_with_identifier(plugin_bundle_identifier)->folder(), main_folder.root());
}

TEST_F(BundleFixture, LoadsTheNumberedDefaultImage) {
    // Each file has its own size and colour, so loading the wrong number shows up. The number goes
    // into the name with its sign, as in default_-1.png.
    plugin_folder.write("default_0.png", png_of(2, 2, png::rgb_pixel(255, 0, 0)));
    plugin_folder.write("default_7.png", png_of(3, 1, png::rgb_pixel(0, 255, 0)));
    plugin_folder.write("default_-1.png", png_of(1, 4, png::rgb_pixel(0, 0, 255)));
    const struct {
        long number;
        unsigned long width, height;
        png::rgb_pixel colour;
    } cases[] = {{0, 2, 2, {255, 0, 0}}, {7, 3, 1, {0, 255, 0}}, {-1, 1, 4, {0, 0, 255}}};
    for (const auto& c : cases) {
        vxfx::CPngBitmapHelper helper;
        // With a null path the number selects the image. A new holder for each case keeps an
        // earlier image from passing for the loaded one.
        helper.load_image(nullptr, c.number);
        EXPECT_EQ(helper.get_width(), c.width) << c.number;
        EXPECT_EQ(helper.get_height(), c.height) << c.number;
        // Green and blue are enough to tell the three colours apart: they are (0, 0) for red,
        // (255, 0) for green and (0, 255) for blue.
        EXPECT_EQ(helper.image_data()[0][0].green, c.colour.green) << c.number;
        EXPECT_EQ(helper.image_data()[0][0].blue, c.colour.blue) << c.number;
    }
}

TEST_F(BundleFixture, MainBundleComesFirst) {
    plugin_folder.write("default_0.png", png_of(2, 2, png::rgb_pixel(255, 0, 0)));
    plugin_folder.write("default_1.png", png_of(5, 5, png::rgb_pixel(9, 9, 9)));
    // Both folders now hold number 0. The plug-in's is 2 × 2 and red, so width 1 and blue 255 can
    // only come from the main bundle.
    main_folder.write("default_0.png", png_of(1, 1, png::rgb_pixel(0, 0, 255)));
    BundleRegistry::instance().set_main_bundle(main_folder.root());
    vxfx::CPngBitmapHelper helper;
    helper.load_image(nullptr, 0);
    EXPECT_EQ(helper.get_width(), 1u);
    EXPECT_EQ(helper.image_data()[0][0].blue, 255);
    helper.load_image(nullptr, 1);  // not in the main bundle: the plug-in's
    EXPECT_EQ(helper.get_width(), 5u);
}

TEST_F(BundleFixture, MissingDefaultImageLeavesAnEmptyImage) {
    plugin_folder.write("default_0.png", png_of(2, 2, png::rgb_pixel(255, 0, 0)));
    // Starting from a 3 × 3 image shows that a missing number replaces the old image instead of
    // leaving it in place.
    auto helper = holder_with(colourful_image(3, 3));
    helper->load_image(nullptr, 42);
    EXPECT_EQ(helper->get_width(), 0u);
    EXPECT_EQ(helper->get_height(), 0u);
    // The holder still owns an image object; it merely has no pixels.
    EXPECT_TRUE(helper->has_image());
    float sentinel[2] = {5.0f, 5.0f};
    helper->fill_float_array(sentinel, 0);
    EXPECT_EQ(sentinel[0], 5.0f);
    // Without any registered bundle every number is missing.
    BundleRegistry::instance().unregister_bundle(plugin_bundle_identifier);
    // default_0.png is still in the folder, but no bundle leads there any more.
    helper->load_image(nullptr, 0);
    EXPECT_EQ(helper->get_width(), 0u);
}

TEST_F(BundleFixture, UnreadableDefaultImageRaisesAndKeepsTheImage) {
    // Unlike a missing file, one that is found but cannot be decoded throws. The held image may
    // therefore be replaced only after decoding has succeeded.
    plugin_folder.write("default_3.png", "not a png");
    auto helper = holder_with(colourful_image(3, 3));
    EXPECT_THROW(helper->load_image(nullptr, 3), png::error);
    EXPECT_EQ(helper->get_width(), 3u);
    EXPECT_EQ(helper->get_height(), 3u);
}

// The images shipped in resources/.
TEST_F(BundleFixture, ShippedDefaultImagesAreDistinct256SquareImages) {
    BundleRegistry::instance().register_bundle(plugin_bundle_identifier, TSV_TEST_RESOURCE_DIR);
    // Holds the red levels of the images loaded so far, so each of the 15 pairs among the six is
    // compared once.
    std::vector<std::vector<int>> seen;
    for (long number = 0; number < 6; ++number) {
        SCOPED_TRACE(number);
        vxfx::CPngBitmapHelper helper;
        helper.load_image(nullptr, number);
        // These have to be ASSERTs: the buffer of 65536 floats below fits exactly 256 × 256
        // pixels.
        ASSERT_EQ(helper.get_width(), 256u);
        ASSERT_EQ(helper.get_height(), 256u);
        std::vector<float> grey(65536);
        helper.fill_float_array(grey.data(), grey.size());
        std::set<int> levels;
        // Maps the range -1 to 1 onto whole steps from 0 to 128; an entry of 0, for example, falls
        // into step 64.
        for (float g : grey) levels.insert(static_cast<int>((g + 1.0f) * 64.0f));
        EXPECT_GT(levels.size(), 8u) << "an image with character, not a flat one";
        const auto pixels = levels_of(helper.image_data());
        for (const auto& other : seen) EXPECT_NE(pixels, other);
        seen.push_back(pixels);
    }
}

// A bitmap text installs when its image decodes or the default image it names exists;
// otherwise the reason says which.
TEST_F(BundleFixture, BitmapTextsTheEffectCanInstall) {
    plugin_folder.write("default_7.png", png_of(3, 1, png::rgb_pixel(0, 255, 0)));
    const std::string image = base64::encode(png_of(2, 2, png::rgb_pixel(1, 2, 3)));
    const struct {
        const char* what;
        std::string text;
        bool default_name;
        const char* why;  // part of the reason, or empty when it installs
    } cases[] = {
        {"image text", image, false, ""},
        {"a default image that exists", "#7", true, ""},
        {"one that does not", "#8", true, "names no default image"},
        {"a bare #, default image 0", "#", true, "names no default image"},
        {"a short file name", "ab", false, "is neither"},
        {"four characters are image text", "#123", false, "is not a readable image"},
        {"text that is no PNG", base64::encode("not a picture at all"), false, "is not a readable image"},
        {"longer than any bitmap", std::string(vxfx::PngCodec::max_text_length() + 1, 'A'), false, "is longer than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // This judges the text alone: "#8" counts as naming a default image although only
        // default_7.png exists. The file is looked for in trial_decode, which is why "#8" and "#"
        // fail there.
        EXPECT_EQ(vxfx::BitmapText::names_default_image(c.text), c.default_name);
        // The result is a reason for refusal, and an empty string means the text can be installed.
        const std::string why = vxfx::BitmapText::trial_decode(c.text);
        if (*c.why == 0) EXPECT_EQ(why, "");
        else EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

}  // namespace
