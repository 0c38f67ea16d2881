// The host's saved state: both bitmaps and all 55 values round trip, and a
// damaged state never costs the instance what it held.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parameters/ParameterEntries.h"
#include "platform/au/PropertyListCodec.h"
#include "tests/plugin/ComponentTestHost.h"

using namespace au;
using tsv::test::ComponentTestHost;

namespace {

// Saves an instance's state, changes or replaces the instance, restores and compares. A state
// carries the two bitmaps as base64 text under their own keys beside the parameter values, and
// travels as a property dictionary or as bytes. Restoring deals with the bitmaps before the
// parameters, so one part can succeed where the other fails. The helpers read three places:
// host_values() what the host sees, bitmap() the engine's images, slot_text() program 0's copy.
// Engine parameters follow the host at a render, so they are compared after one.
constexpr std::uint32_t kLoopIndexL = 32, kLoopIndexR = 37;

class StateTest : public ComponentTestHost {
protected:
    // A distinct in-range value for every parameter.
    std::vector<float> distinct_values() {
        std::vector<float> v(vx::kParameterCount);
        for (int i = 0; i < vx::kParameterCount; ++i) {
            const float lo = engine().get_parameter_min(i), hi = engine().get_parameter_max(i);
            // The fraction runs from 1/13 to 11/13, so no value sits at an end of its range:
            // parameter 0 gets 1/13, parameter 1 gets 8/13, and the pattern comes round after 11.
            v[i] = lo + (hi - lo) * float((i * 7) % 11 + 1) / 13.0f;
        }
        return v;
    }

    // A failed ASSERT leaves this helper, not the test that called it.
    void set_all(const std::vector<float>& values) {
        for (std::uint32_t i = 0; i < values.size(); ++i) ASSERT_EQ(host->set_parameter(i, values[i]), noErr);
    }

    std::vector<float> host_values() {
        std::vector<float> v(vx::kParameterCount);
        for (std::uint32_t i = 0; i < vx::kParameterCount; ++i) v[i] = parameter(i);
        return v;
    }

    std::string bitmap(int channel) { return engine().get_bitmap64(channel); }
    // The slot's getter takes true for the left channel, which is channel 0 here.
    std::string slot_text(int channel) { return engine().program(0).get_b64BitmapString(channel == 0); }
};

TEST_F(StateTest, SavesAndRestoresBothBitmapsAndEveryValue) {
    ASSERT_EQ(bitmap_operation(0, 54), noErr);
    ASSERT_EQ(bitmap_operation(1, 101), noErr);
    const std::vector<float> values = distinct_values();
    set_all(values);
    PropertyDictionary state;
    ASSERT_EQ(host->save_state(state), noErr);
    // These point into state, which must therefore outlive them and stay unchanged until the last
    // comparison.
    const PropertyValue* left = state.find("Bitmap64L");
    const PropertyValue* right = state.find("Bitmap64R");
    ASSERT_TRUE(left && left->is_text() && right && right->is_text());
    EXPECT_EQ(left->text(), bitmap(0));
    EXPECT_EQ(right->text(), bitmap(1));
    // With equal texts a mix-up of left and right would go unnoticed.
    EXPECT_NE(left->text(), right->text());

    // Change everything, then restore.
    ASSERT_EQ(bitmap_operation(0, 54), noErr);
    ASSERT_EQ(bitmap_operation(1, 102), noErr);
    // The saved values lie above the minimum, so a parameter that the restore skips shows up
    // below.
    for (std::uint32_t i = 0; i < vx::kParameterCount; ++i) ASSERT_EQ(host->set_parameter(i, engine().get_parameter_min(int(i))), noErr);
    ASSERT_EQ(host->restore_state(state), noErr);

    EXPECT_EQ(bitmap(0), left->text());
    EXPECT_EQ(bitmap(1), right->text());
    EXPECT_EQ(slot_text(0), left->text());
    EXPECT_EQ(host_values(), values);
    // The host has its values back before this; the engine takes them over at the render.
    ASSERT_EQ(render(64), noErr);
    for (int i = 0; i < vx::kParameterCount; ++i) {
        if (i == int(kLoopIndexL) || i == int(kLoopIndexR)) continue;  // the scan may have moved them
        EXPECT_EQ(engine().get_parameter(i), values[i]) << "parameter " << i;
    }
}

TEST_F(StateTest, RoundTripsThroughTheByteForm) {
    ASSERT_EQ(bitmap_operation(1, 54), noErr);
    const std::vector<float> values = distinct_values();
    set_all(values);
    const std::string right = bitmap(1);
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(host->save_state_bytes(bytes), noErr);

    // Into a second instance, as a host reloading a session does.
    tsv::test::ComponentDriver other;
    other.open(kRate);
    // The second instance must start with another image, or the equality below would hold without
    // a restore.
    ASSERT_NE(other.engine().get_bitmap64(1), right);
    ASSERT_EQ(other.host->restore_state_bytes(bytes.data(), bytes.size()), noErr);
    EXPECT_EQ(other.engine().get_bitmap64(1), right);
    for (std::uint32_t i = 0; i < vx::kParameterCount; ++i) EXPECT_EQ(other.parameter(i), values[i]) << "parameter " << i;
}

TEST_F(StateTest, AStateWithoutBitmapsRestoresParametersOnly) {
    PropertyDictionary state;
    set_all(distinct_values());
    ASSERT_EQ(host->save_state(state), noErr);
    state.erase("Bitmap64L");
    state.erase("Bitmap64R");
    set_all(std::vector<float>(vx::kParameterCount, 0.0f));
    // Done after the save, so that an image other than the one from the time of the save is there
    // to be kept.
    ASSERT_EQ(bitmap_operation(0, 54), noErr);
    const std::string left = bitmap(0);
    ASSERT_EQ(host->restore_state(state), noErr);
    EXPECT_EQ(bitmap(0), left);
    EXPECT_EQ(host_values(), distinct_values());
}

TEST_F(StateTest, DamagedBitmapsKeepWhatTheChannelHeld) {
    PropertyDictionary good;
    ASSERT_EQ(host->save_state(good), noErr);
    ASSERT_EQ(bitmap_operation(0, 54), noErr);  // the instance now differs from the saved state
    const std::string left = bitmap(0), slot = slot_text(0);
    ASSERT_EQ(slot, left);

    struct Case {
        const char* what;
        PropertyValue value;
        OSStatus expected;
    };
    // The status parts two groups: a value that is no text, is empty or goes beyond ASCII is
    // skipped with noErr, while ASCII text that yields no image is an error. The cut keeps 60
    // characters, which is 15 full groups of 4 or 45 bytes, so the base64 stays whole and the PNG
    // is what fails.
    const Case cases[] = {
        {"a number", PropertyValue(42.0), noErr},
        {"data", PropertyValue(std::vector<std::uint8_t>{1, 2}), noErr},
        {"an empty text", PropertyValue(""), noErr},
        {"a text beyond ASCII", PropertyValue("iVBO\xC3\xA9"), noErr},
        {"not base64 at all", PropertyValue("!!!!"), kAudioUnitErr_InvalidPropertyValue},
        {"base64 of a non-PNG", PropertyValue("aGVsbG8gd29ybGQ="), kAudioUnitErr_InvalidPropertyValue},
        {"a PNG cut short", PropertyValue(good.find("Bitmap64L")->text().substr(0, 60)),
         kAudioUnitErr_InvalidPropertyValue},
    };
    for (const Case& c : cases) {
        PropertyDictionary state = good;
        state.set("Bitmap64L", c.value);
        EXPECT_EQ(host->restore_state(state), c.expected) << c.what;
        EXPECT_EQ(bitmap(0), left) << c.what;
        EXPECT_EQ(slot_text(0), slot) << c.what;
        EXPECT_EQ(bitmap(1), good.find("Bitmap64R")->text()) << c.what << ": the other channel is restored";
    }
}

TEST_F(StateTest, APlatformFailureKeepsTheParametersButNotTheBitmaps) {
    PropertyDictionary state;
    set_all(distinct_values());
    ASSERT_EQ(host->save_state(state), noErr);
    const std::string saved = state.find("Bitmap64L")->text();
    // Without this key the restore is refused, but by then the bitmaps are in place: the left one
    // is the saved image again, while the parameters stay at the zeros set below.
    state.erase("version");
    set_all(std::vector<float>(vx::kParameterCount, 0.0f));
    ASSERT_EQ(bitmap_operation(0, 54), noErr);
    EXPECT_EQ(host->restore_state(state), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(bitmap(0), saved) << "the bitmaps come first";
    EXPECT_EQ(host_values(), std::vector<float>(vx::kParameterCount, 0.0f));

    const std::uint8_t garbage[] = {'T', 'S', 'V', 'P', 1, 'D', 9};
    EXPECT_EQ(host->restore_state_bytes(garbage, sizeof garbage), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(host_values(), std::vector<float>(vx::kParameterCount, 0.0f));
}

TEST_F(StateTest, AnImageThatCannotBeEncodedSavesAnEmptyText) {
    // A default image that does not exist leaves the channel with an empty image.
    EXPECT_EQ(set_text(kPropertyLoadBitmapLeft, "#99"), kGenericErr);
    PropertyDictionary state;
    ASSERT_EQ(host->save_state(state), noErr);
    ASSERT_TRUE(state.find("Bitmap64L") && state.find("Bitmap64L")->is_text());
    EXPECT_EQ(state.find("Bitmap64L")->text(), "");
    EXPECT_EQ(state.find("Bitmap64R")->text(), bitmap(1));

    // The first instance already has an empty image on the left, so skipping the text and loading
    // it would look alike there; a fresh one has an image to lose.
    tsv::test::ComponentDriver other;
    other.open(kRate);
    const std::string left = other.engine().get_bitmap64(0);
    ASSERT_EQ(other.host->restore_state(state), noErr);
    EXPECT_EQ(other.engine().get_bitmap64(0), left) << "an empty text is skipped";
}

}  // namespace
