// The filter pictures in the LV2 UI module under a private X server: the UI asks the
// plug-in for the pictures' messages when it opens, renews that while it is shown and
// stops when hidden; a tsv:filterState from the plug-in redraws the picture on screen.
#include <gtest/gtest.h>

// The LV2 headers come before Xlib's, whose macros (Bool) they would trip over.
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "editor/TessivarEditor.h"
#include "tests/editor/UiModuleFixture.h"
#include "tests/editor/UiModuleHarness.h"
#include "tests/editor/XvfbServer.h"

namespace tsv::editor {
namespace {

const std::string kTsv = "urn:vellacor:tessivar#";

class FilterPictureUiTest : public test::UiModuleFixture {
protected:
    void runFor(int milliseconds) {
        for (int waited = 0; waited < milliseconds; waited += 10) {
            EXPECT_EQ(harness_->idle(), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // The values of the patch:Set tsv:monitor messages the UI wrote, in order.
    std::vector<int> monitorRequests() {
        std::vector<int> out;
        for (const auto& w : harness_->writes) {
            if (w.port != 61 || w.format != eventTransfer_) continue;
            const auto* obj = reinterpret_cast<const LV2_Atom_Object*>(w.data.data());
            if (obj->body.otype != harness_->map(LV2_PATCH__Set)) continue;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get(obj, harness_->map(LV2_PATCH__property), &property, harness_->map(LV2_PATCH__value), &value, 0);
            if (!property || reinterpret_cast<const LV2_Atom_URID*>(property)->body != harness_->map(kTsv + "monitor")) continue;
            if (value && value->type == harness_->map(LV2_ATOM__Bool)) out.push_back(reinterpret_cast<const LV2_Atom_Bool*>(value)->body);
        }
        return out;
    }
    void sendVector(const std::string& property, const std::vector<float>& values) {
        std::vector<std::uint8_t> buffer(values.size() * sizeof(float) + 256);
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, harness_->uridMap());
        lv2_atom_forge_set_buffer(&forge, buffer.data(), buffer.size());
        LV2_Atom_Forge_Frame frame;
        auto* msg = reinterpret_cast<LV2_Atom*>(lv2_atom_forge_object(&forge, &frame, 0, harness_->map(kTsv + "Notify")));
        lv2_atom_forge_key(&forge, harness_->map(LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, harness_->map(kTsv + property));
        lv2_atom_forge_key(&forge, harness_->map(LV2_PATCH__value));
        lv2_atom_forge_vector(&forge, sizeof(float), harness_->map(LV2_ATOM__Float), static_cast<std::uint32_t>(values.size()),
                              values.data());
        lv2_atom_forge_pop(&forge, &frame);
        harness_->portEvent(62, lv2_atom_total_size(msg), eventTransfer_, msg);
    }
    // The pixels of a content rectangle of the editor window, as shown on the screen.
    std::vector<std::uint32_t> grab(const ui::Rect& r) {
        XSync(display_, False);
        const int x = static_cast<int>(r.minX()), y = static_cast<int>(TessivarEditor::kHeight - r.maxY());
        XImage* image = XGetImage(display_, harness_->widget(), x, y, static_cast<unsigned>(r.width()),
                                  static_cast<unsigned>(r.height()), AllPlanes, ZPixmap);
        std::vector<std::uint32_t> pixels;
        if (image == nullptr) return pixels;
        for (int row = 0; row < image->height; ++row)
            for (int col = 0; col < image->width; ++col) pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, col, row)));
        XDestroyImage(image);
        return pixels;
    }
    static int differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
        int n = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
        return n;
    }
    static std::vector<float> state(int order, float scale) {
        std::vector<float> v = {48000.0f};
        for (int c = 0; c < 2; ++c) {
            v.push_back(static_cast<float>(order));
            v.push_back(0.5f);
            v.push_back(0.9f);
            for (int i = 0; i < order; ++i) v.push_back(-scale * (0.5f + 0.4f * std::sin(0.37f * i)));
        }
        v.push_back(120.0f);   // the tempo
        return v;
    }
};

TEST_F(FilterPictureUiTest, AsksForThePicturesWhileShownOnly) {
    ASSERT_EQ(monitorRequests(), std::vector<int>{1}) << "no request when the UI opened";
    runFor(1300);   // renewed about every second
    EXPECT_GE(monitorRequests().size(), 2u);
    const auto* hide = static_cast<const LV2UI_Show_Interface*>(harness_->descriptor()->extension_data(LV2_UI__showInterface));
    if (hide == nullptr) GTEST_SKIP() << "the UI has no show interface";
    harness_->writes.clear();
    hide->hide(harness_->handle());
    runFor(1300);
    EXPECT_EQ(monitorRequests(), std::vector<int>{0}) << "a hidden UI still asks";
}

TEST_F(FilterPictureUiTest, FilterStateRedrawsThePictureOnScreen) {
    const ui::Rect left = TessivarEditor::filterPictureFrame(0);
    const ui::Rect right = TessivarEditor::filterPictureFrame(1);
    runFor(100);
    const auto waitingL = grab(left);
    ASSERT_FALSE(waitingL.empty());
    sendVector("filterState", state(8, 0.9f));
    runFor(100);
    const auto order8 = grab(left);
    EXPECT_GT(differing(waitingL, order8), 500) << "the first filter state drew nothing";
    sendVector("filterState", state(40, 0.9f));
    runFor(100);
    EXPECT_GT(differing(order8, grab(left)), 300) << "order 40 looks like order 8";
    const auto right40 = grab(right);
    // A malformed state leaves both pictures as they are.
    auto cut = state(12, 0.5f);
    cut.pop_back();
    sendVector("filterState", cut);
    runFor(100);
    EXPECT_EQ(differing(right40, grab(right)), 0);
    // Meters light up.
    const ui::Rect meter = TessivarEditor::meterFrame(0);
    const auto dark = grab(meter);
    sendVector("meters", {0.5f, 1.5f, 0.8f, 0.1f, 0.1f, 0.1f});
    runFor(100);
    EXPECT_GT(differing(dark, grab(meter)), 100);
}

// A vector atom too short for its own header (a broken host or plug-in) is ignored,
// whichever of the vector messages it claims to be.
TEST_F(FilterPictureUiTest, VectorsWithoutTheirHeaderAreIgnored) {
    const ui::Rect left = TessivarEditor::filterPictureFrame(0);
    sendVector("filterState", state(8, 0.9f));
    runFor(100);
    const auto shown = grab(left);
    harness_->writes.clear();
    for (const char* property : {"filterState", "meters", "parameterValues"}) {
        for (std::uint32_t size : {0u, 4u}) {
            std::vector<std::uint8_t> buffer(256);
            LV2_Atom_Forge forge;
            lv2_atom_forge_init(&forge, harness_->uridMap());
            lv2_atom_forge_set_buffer(&forge, buffer.data(), buffer.size());
            LV2_Atom_Forge_Frame frame;
            auto* msg = reinterpret_cast<LV2_Atom*>(lv2_atom_forge_object(&forge, &frame, 0, harness_->map(kTsv + "Notify")));
            lv2_atom_forge_key(&forge, harness_->map(LV2_PATCH__property));
            lv2_atom_forge_urid(&forge, harness_->map(kTsv + property));
            lv2_atom_forge_key(&forge, harness_->map(LV2_PATCH__value));
            lv2_atom_forge_atom(&forge, size, harness_->map(LV2_ATOM__Vector));
            // What a reader that trusts the size would take for the header: a float
            // vector's child size, then (in the padding) its child type.
            const std::uint32_t childSize = sizeof(float);
            if (size > 0) lv2_atom_forge_write(&forge, &childSize, size);
            lv2_atom_forge_pop(&forge, &frame);
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get(reinterpret_cast<const LV2_Atom_Object*>(msg), harness_->map(LV2_PATCH__value), &value, 0);
            ASSERT_NE(value, nullptr);
            const std::uint32_t header[2] = {sizeof(float), harness_->map(LV2_ATOM__Float)};
            std::memcpy(const_cast<void*>(LV2_ATOM_BODY_CONST(value)), header, sizeof header);
            harness_->portEvent(62, lv2_atom_total_size(msg), eventTransfer_, msg);
        }
    }
    runFor(100);
    EXPECT_EQ(differing(shown, grab(left)), 0);
    for (const auto& w : harness_->writes) EXPECT_NE(w.format, 0u) << "a control port was written, port " << w.port;
}

}  // namespace
}  // namespace tsv::editor
