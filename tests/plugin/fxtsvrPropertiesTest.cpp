// The component's own properties, as the editor uses them, and the editor lookup.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/au/RefString.h"
#include "platform/bundle/BundleRegistry.h"
#include "platform/graphics/DeviceImageRef.h"
#include "tests/plugin/ComponentTestHost.h"

using namespace au;
using tsv::test::ComponentTestHost;

namespace {

// Tests on this fixture set and get properties through the host, as an editor would, and then
// check the result on the engine behind it. Files they need go into a folder that scratch() makes
// on demand and TearDown() removes.
class PropertiesTest : public ComponentTestHost {
protected:
    // Runs after a failed assertion in the test body too, so the folder does not stay behind. The
    // error_code overload reports a failed removal without throwing.
    void TearDown() override {
        std::error_code ec;
        if (!scratch_.empty()) std::filesystem::remove_all(scratch_, ec);
    }

    // A fresh folder for files the test writes.
    std::filesystem::path scratch() {
        // Made by the first call; later calls in the same test return the same folder. The process
        // id and the test name keep parallel runs and other tests apart, as in
        // tsv_plugin_props_1234_ExportsAndImportsTheBank.
        if (scratch_.empty()) {
            scratch_ = std::filesystem::temp_directory_path() /
                       ("tsv_plugin_props_" + std::to_string(::getpid()) + "_" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
            std::filesystem::create_directories(scratch_);
        }
        return scratch_;
    }

    // Channel 0 is the left bitmap and 1 the right. The text is returned by value, so a copy taken
    // before an operation can be compared with the bitmap after it.
    std::string bitmap(int channel) { return engine().get_bitmap64(channel); }

private:
    std::filesystem::path scratch_;
};

TEST_F(PropertiesTest, ListsOnlyTheGetProperties) {
    struct Case {
        AudioUnitPropertyID id;
        OSStatus status;
        std::uint32_t size;
    };
    // The first four rows can be read and report their size. The others are only ever set, so
    // asking about them is refused; the loop skips the size check for these rows.
    const Case cases[] = {
        {kPropertyEffect, noErr, sizeof(void*)},
        {kPropertyBitmapLeft, noErr, sizeof(void*)},
        {kPropertyBitmapRight, noErr, sizeof(void*)},
        {kAudioUnitProperty_CocoaUI, noErr, sizeof(AudioUnitCocoaViewInfo)},
        {kPropertyLoadBitmapLeft, kAudioUnitErr_InvalidProperty, 0},
        {kPropertyBitmapOperation, kAudioUnitErr_InvalidProperty, 0},
        {kPropertyImportBank, kAudioUnitErr_InvalidProperty, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t size = 0;
        // Starts as true so that the false expected below must have been written by the call.
        bool writable = true;
        EXPECT_EQ(host->get_property_info(c.id, kAudioUnitScope_Global, 0, size, writable), c.status) << c.id;
        if (c.status != noErr) continue;
        EXPECT_EQ(size, c.size) << c.id;
        EXPECT_FALSE(writable) << c.id;
    }
    // The same property is accepted in the global scope above, so only the scope can cause this
    // refusal.
    std::uint32_t size = 0;
    bool writable = false;
    EXPECT_EQ(host->get_property_info(kPropertyEffect, kAudioUnitScope_Input, 0, size, writable),
              kAudioUnitErr_InvalidProperty)
        << "global scope only";
}

TEST_F(PropertiesTest, HandsOutTheEngine) {
    void* p = nullptr;
    std::uint32_t size = sizeof p;
    ASSERT_EQ(host->get_property(kPropertyEffect, kAudioUnitScope_Global, 0, &p, size), noErr);
    EXPECT_EQ(size, sizeof(void*));
    auto* engine = static_cast<vx::EffectTessivar*>(p);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->get_number_of_indexed_parameters(), 55);
    // The test counts on 8-byte pointers; where a pointer takes 4 bytes, this room would be
    // enough.
    std::uint32_t four = 4;
    EXPECT_EQ(host->get_property(kPropertyEffect, kAudioUnitScope_Global, 0, &p, four),
              kAudioUnitErr_InvalidPropertyValue)
        << "a 4-byte room cannot hold the pointer";
}

TEST_F(PropertiesTest, HandsOutImagesOfBothBitmaps) {
    ASSERT_EQ(bitmap_operation(1, 101), noErr);  // make the right bitmap differ from the left
    for (AudioUnitPropertyID id : {kPropertyBitmapLeft, kPropertyBitmapRight}) {
        void* handle = nullptr;
        std::uint32_t size = sizeof handle;
        ASSERT_EQ(host->get_property(id, kAudioUnitScope_Global, 0, &handle, size), noErr);
        // The handle comes with a reference that now belongs to the caller. adopt() takes it over
        // without adding another, as the count of 1 below shows, and image gives it up at the end
        // of each round.
        auto image = tsv::platform::DeviceImageRef::adopt(handle);
        ASSERT_TRUE(image);
        // Here the left bitmap is chosen by true, whereas the channel numbers use 0 for left.
        const auto* helper = engine().get_imagehelper(id == kPropertyBitmapLeft);
        EXPECT_EQ(image->width(), helper->get_width());
        EXPECT_EQ(image->height(), helper->get_height());
        EXPECT_EQ(image->retain_count(), 1) << "the caller holds the only reference";
    }
}

TEST_F(PropertiesTest, BitmapOperationsActOnTheNamedChannel) {
    const std::string left = bitmap(0), right = bitmap(1);
    ASSERT_EQ(bitmap_operation(0, 54), noErr);  // invert the left bitmap
    EXPECT_NE(bitmap(0), left);
    EXPECT_EQ(bitmap(1), right);
    ASSERT_EQ(bitmap_operation(0, 54), noErr);
    EXPECT_EQ(bitmap(0), left) << "inverting twice restores the image";

    ASSERT_EQ(bitmap_operation(7, 54), noErr);  // any channel but 0 is the right one
    EXPECT_EQ(bitmap(0), left);
    EXPECT_NE(bitmap(1), right);

    // Taken after the inversion through channel 7, so it holds the right bitmap as it is now.
    const std::string now = bitmap(1);
    // The status is noErr for known and unknown codes alike, so only comparing the bitmap shows
    // that nothing was done.
    EXPECT_EQ(bitmap_operation(1, 55), noErr) << "an unknown code does nothing";
    EXPECT_EQ(bitmap(1), now);
}

TEST_F(PropertiesTest, LoadsBitmapsByPathAndDefaultReference) {
    // Inverting first moves the left bitmap away from default image 0; without this, loading "#0"
    // below would change nothing that the test could see.
    ASSERT_EQ(bitmap_operation(0, 54), noErr);
    ASSERT_EQ(bitmap_operation(1, 54), noErr);
    const std::string inverted = bitmap(0);
    const auto file = scratch() / "left.png";
    engine().get_imagehelper(true)->save_image_to_file(file.string());

    ASSERT_EQ(set_text(kPropertyLoadBitmapRight, file.string()), noErr);
    EXPECT_EQ(bitmap(1), inverted) << "the right channel now shows the saved left bitmap";

    // "#0" is not a path but names default image 0, which TestBundle saved as default_0.png in the
    // registered bundle.
    ASSERT_EQ(set_text(kPropertyLoadBitmapLeft, "#0"), noErr);
    EXPECT_NE(bitmap(0), inverted);
    EXPECT_EQ(engine().program(0).get_b64BitmapString(true), bitmap(0)) << "slot 0 follows the live bitmap";
}

TEST_F(PropertiesTest, EngineFailuresBecomeAStatusAndKeepTheBitmap) {
    const std::string left = bitmap(0);
    // scratch() creates the folder, so the file is the only thing missing from this path.
    const auto missing = scratch() / "missing.png";
    EXPECT_EQ(set_text(kPropertyLoadBitmapLeft, missing.string()), kGenericErr);
    EXPECT_EQ(bitmap(0), left);
}

TEST_F(PropertiesTest, RefusesMalformedPropertyData) {
    const std::string left = bitmap(0);
    // The size of a text property includes its terminator, as set_text() passes it. Three
    // characters with a size of 3 therefore have no end within the data, and reading on for one
    // would leave the array.
    const char unterminated[3] = {'a', 'b', 'c'};
    const std::uint32_t operation[1] = {0};
    struct Case {
        const char* what;
        AudioUnitPropertyID id;
        const void* data;
        std::uint32_t size;
    };
    std::vector<Case> cases;
    for (AudioUnitPropertyID id : {kPropertyLoadBitmapLeft, kPropertyLoadBitmapRight, kPropertyExportBank,
                                   kPropertyImportBank}) {
        cases.push_back({"no data", id, nullptr, 16});
        cases.push_back({"no size", id, "#0", 0});
        cases.push_back({"no terminator within the size", id, unterminated, sizeof unterminated});
    }
    // A request is two 32-bit values, channel and code, 8 bytes in all. One case has the right
    // size but no data, the other has data for the channel only.
    cases.push_back({"operation without data", kPropertyBitmapOperation, nullptr, 8});
    cases.push_back({"operation of 4 bytes", kPropertyBitmapOperation, operation, sizeof operation});
    int announced = 0;
    // The lambda captures nothing, so the counter reaches it through refCon.
    auto listener = [](void* refCon, ComponentInstanceRecord*, AudioUnitPropertyID, AudioUnitScope,
                       AudioUnitElement) { ++*static_cast<int*>(refCon); };
    // Each text property occurs in three cases and so gets the listener three times. That does not
    // disturb the result, because the expected count is 0.
    for (const Case& c : cases) ASSERT_EQ(host->add_property_listener(c.id, listener, &announced), noErr);
    for (const Case& c : cases)
        EXPECT_EQ(host->set_property(c.id, kAudioUnitScope_Global, 0, c.data, c.size),
                  kAudioUnitErr_InvalidPropertyValue)
            << c.what << " for " << c.id;
    EXPECT_EQ(announced, 0) << "refused requests announce nothing";
    EXPECT_EQ(bitmap(0), left);
}

// The counterpart of the refused requests above: it shows that an accepted set does reach a
// listener, so a count of 0 there means something.
TEST_F(PropertiesTest, AnnouncesAcceptedSets) {
    int announced = 0;
    auto listener = [](void* refCon, ComponentInstanceRecord*, AudioUnitPropertyID id, AudioUnitScope,
                       AudioUnitElement) {
        if (id == kPropertyBitmapOperation) ++*static_cast<int*>(refCon);
    };
    ASSERT_EQ(host->add_property_listener(kPropertyBitmapOperation, listener, &announced), noErr);
    ASSERT_EQ(bitmap_operation(0, 101), noErr);
    EXPECT_EQ(announced, 1);
}

TEST_F(PropertiesTest, ExportsAndImportsTheBank) {
    const auto bank = (scratch() / "bank.xml").string();
    const float delay = engine().get_parameter(2);
    // The bank is exported with the left bitmap inverted, so it holds an image that differs from
    // the one the instance started with.
    ASSERT_EQ(bitmap_operation(0, 54), noErr);
    const std::string left = bitmap(0);
    ASSERT_EQ(set_text(kPropertyExportBank, bank), noErr);
    ASSERT_TRUE(std::filesystem::exists(bank));
    EXPECT_GT(std::filesystem::file_size(bank), 0u);

    // Both values are moved away from the exported ones before the import: parameter 2 goes from
    // its default 0.25 to 3.0, and the second inversion undoes the first. Only the import can
    // bring them back.
    engine().set_parameter(2, 3.0f);
    ASSERT_EQ(bitmap_operation(0, 54), noErr);
    ASSERT_EQ(set_text(kPropertyImportBank, bank), noErr);
    EXPECT_FLOAT_EQ(engine().get_parameter(2), delay);
    EXPECT_EQ(bitmap(0), left);

    EXPECT_EQ(set_text(kPropertyImportBank, (scratch() / "none.xml").string()), kGenericErr)
        << "a missing bank fails at the entry";
}

TEST_F(PropertiesTest, NamesTheEditorInThePluginBundle) {
    auto& registry = tsv::platform::BundleRegistry::instance();
    // The bundle is looked up at each get, so removing it after the instance was opened is enough
    // to make the request fail.
    registry.unregister_bundle(tsv::platform::plugin_bundle_identifier);
    AudioUnitCocoaViewInfo info{nullptr, nullptr};
    std::uint32_t size = sizeof info;
    EXPECT_EQ(host->get_property(kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, size), fnfErr);
    EXPECT_EQ(info.bundleLocation, nullptr);

    registry.register_bundle(tsv::platform::plugin_bundle_identifier, scratch());
    // size is passed by reference and may have been changed by the failed call, so it is set
    // again.
    size = sizeof info;
    ASSERT_EQ(host->get_property(kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, size), noErr);
    ASSERT_NE(info.bundleLocation, nullptr);
    ASSERT_NE(info.viewClass, nullptr);
    EXPECT_EQ(std::filesystem::path(info.bundleLocation->str()), std::filesystem::absolute(scratch()));
    EXPECT_EQ(info.viewClass->str(), "VellacorTsvr_CocoaViewFactory");
    // The caller owns both strings and releases them after their last use.
    info.bundleLocation->Release();
    info.viewClass->Release();
    // The registry is shared by the whole process and TearDown() deletes this folder, so the entry
    // must not outlive the test. open() registers the test bundle again for the next one.
    registry.unregister_bundle(tsv::platform::plugin_bundle_identifier);
}

}  // namespace
