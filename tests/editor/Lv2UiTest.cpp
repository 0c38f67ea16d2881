// The LV2 UI module as a host loads it, under a private X server: instantiation in a
// parent window, bitmaps arriving as PNG, a loop edge dragged with the real pointer
// (xdotool) and written through the host's write function, a bitmap operation
// chosen from the context menu, and a screenshot of the editor (docs/editor.png).
#include <gtest/gtest.h>

// The LV2 headers come before Xlib's, whose macros (Bool) they would trip over.
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "editor/ParameterToggle.h"
#include "editor/PopUpButton.h"
#include "editor/TessivarEditor.h"
#include "editor/TessivarUi.h"
#include "editor/VXBitmapLooper.h"
#include "platform/ui/Button.h"
#include "platform/ui/ChildProcess.h"
#include "platform/ui/FileChooser.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"
#include "tests/editor/PopupWindows.h"
#include "tests/editor/UiModuleFixture.h"
#include "tests/editor/UiModuleHarness.h"
#include "tests/editor/XdndSource.h"
#include "tests/editor/XvfbServer.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/ScratchFolder.h"

namespace tsv::editor {
namespace {

constexpr int kWidth = static_cast<int>(TessivarEditor::kWidth);
constexpr int kHeight = static_cast<int>(TessivarEditor::kHeight);

// The editor's layout, read from an editor of the test's own (the UI module's editor
// is out of reach): where its widgets are, in X coordinates of the UI's window at a
// scale.
class Layout {
public:
    static const Layout& instance() {
        static const Layout layout;
        return layout;
    }
    // A point of a looper (y growing upward from its bottom).
    std::pair<int, int> inLooper(int channel, double x, double y, double scale = 1.0) const {
        return toX(editor_.looper(channel)->convertPointToView(ui::Point{x, y}, nullptr), scale);
    }
    // The middle of a parameter's control, or of a point fraction fx along it.
    std::pair<int, int> inControl(int index, double fx = 0.5, double scale = 1.0) const {
        const ui::View* c = editor_.control(index);
        const ui::Rect f = c->frame();
        return toX(ui::Point{f.minX() + f.width() * fx, f.minY() + f.height() * 0.5}, scale);
    }
    std::pair<int, int> inButton(const std::string& title) const {
        for (const auto& v : window_.contentView()->subviews()) {
            if (auto* b = dynamic_cast<ui::Button*>(v.get()); b && b->title() == title)
                return toX(ui::Point{b->frame().minX() + b->frame().width() * 0.5, b->frame().minY() + 8}, 1.0);
        }
        ADD_FAILURE() << "no button " << title;
        return {0, 0};
    }
    std::pair<int, int> inProgramButton() const {
        const ui::Rect f = editor_.programButton()->frame();
        return toX(ui::Point{f.minX() + 20, f.minY() + 8}, 1.0);
    }

private:
    Layout()
        : window_(ui::Size{TessivarEditor::kWidth, TessivarEditor::kHeight}),
          chooser_([](const ui::FileChooser::Request&, ui::FileChooser::Completion done) { done(std::nullopt); }),
          editor_(window_, host_, chooser_, {}) {}
    static std::pair<int, int> toX(ui::Point p, double scale) {
        return {static_cast<int>(std::lround(p.x * scale)), static_cast<int>(std::lround((kHeight - p.y) * scale))};
    }
    ui::Window window_;
    test::RecordingHost host_;
    ui::FileChooser chooser_;
    TessivarEditor editor_;
};

// PNG encoding of a 256 x 256 test picture: bands of grey with a few rings.
std::vector<std::uint8_t> testBitmapPng(double phase) {
    auto image = ui::Image::create(256, 256);
    cairo_t* cr = cairo_create(image->surface());
    for (int x = 0; x < 256; ++x) {
        for (int y = 0; y < 256; y += 4) {
            const double dx = x - 128.0, dy = y - 128.0;
            const double g = 0.5 + 0.5 * std::sin(std::sqrt(dx * dx + dy * dy) / 9.0 + phase) * std::cos(x / 40.0);
            cairo_set_source_rgb(cr, g, g * 0.9 + 0.05, g * 0.8 + 0.1);
            cairo_rectangle(cr, x, y, 1, 4);
            cairo_fill(cr);
        }
    }
    cairo_destroy(cr);
    std::vector<std::uint8_t> png;
    cairo_surface_write_to_png_stream(
        image->surface(),
        [](void* closure, const unsigned char* data, unsigned int length) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
            out->insert(out->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    return png;
}

class Lv2UiTest : public test::UiModuleFixture {
protected:
    // The pointer rests off the editor: where an earlier test left it, a tooltip
    // would show over what a test looks at.
    void beforeParentWindow() override { XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, 2500, 1550); }

    // Runs the UI's event loop until the condition holds (or a few seconds pass).
    bool runUntil(const std::function<bool()>& condition, int milliseconds = 5000) {
        for (int waited = 0; waited < milliseconds; waited += 10) {
            EXPECT_EQ(harness_->idle(), 0);
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void runFor(int milliseconds) {
        runUntil([] { return false; }, milliseconds);
    }

    void xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        auto process = ui::ChildProcess::start(argv, false);
        ASSERT_TRUE(process) << "xdotool cannot be started";
        process->wait();
        ASSERT_EQ(process->exitStatus(), 0);
    }

    void sendBitmap(int channel, const std::vector<std::uint8_t>& png) {
        std::vector<std::uint8_t> buffer(png.size() + 256);
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, harness_->uridMap());
        lv2_atom_forge_set_buffer(&forge, buffer.data(), buffer.size());
        LV2_Atom_Forge_Frame frame;
        auto* msg = reinterpret_cast<LV2_Atom*>(lv2_atom_forge_object(&forge, &frame, 0, harness_->map(LV2_PATCH__Set)));
        lv2_atom_forge_key(&forge, harness_->map(LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, harness_->map(channel == 0 ? "urn:vellacor:tessivar#bitmapPngL"
                                                               : "urn:vellacor:tessivar#bitmapPngR"));
        lv2_atom_forge_key(&forge, harness_->map(LV2_PATCH__value));
        lv2_atom_forge_atom(&forge, static_cast<std::uint32_t>(png.size()), harness_->map(LV2_ATOM__Chunk));
        lv2_atom_forge_write(&forge, png.data(), static_cast<std::uint32_t>(png.size()));
        lv2_atom_forge_pop(&forge, &frame);
        harness_->portEvent(62, lv2_atom_total_size(msg), eventTransfer_, msg);
    }

    // A tsv:Notify with an atom:Vector of floats, as the plug-in sends the filter
    // pictures' messages.
    void sendFloats(const std::string& property, const std::vector<float>& values) {
        std::vector<std::uint8_t> buffer(values.size() * sizeof(float) + 256);
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, harness_->uridMap());
        lv2_atom_forge_set_buffer(&forge, buffer.data(), buffer.size());
        LV2_Atom_Forge_Frame frame;
        auto* msg = reinterpret_cast<LV2_Atom*>(
            lv2_atom_forge_object(&forge, &frame, 0, harness_->map("urn:vellacor:tessivar#Notify")));
        lv2_atom_forge_key(&forge, harness_->map(LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, harness_->map("urn:vellacor:tessivar#" + property));
        lv2_atom_forge_key(&forge, harness_->map(LV2_PATCH__value));
        lv2_atom_forge_vector(&forge, sizeof(float), harness_->map(LV2_ATOM__Float),
                              static_cast<std::uint32_t>(values.size()), values.data());
        lv2_atom_forge_pop(&forge, &frame);
        harness_->portEvent(62, lv2_atom_total_size(msg), eventTransfer_, msg);
    }

    void sendValue(std::uint32_t port, float value) { harness_->portEvent(port, sizeof value, 0, &value); }

    const test::UiModuleHarness::Write* lastWriteTo(std::uint32_t port) const {
        for (auto it = harness_->writes.rbegin(); it != harness_->writes.rend(); ++it)
            if (it->port == port && it->format == 0) return &*it;
        return nullptr;
    }

    // The patch messages written to the control port: (otype, property, value atom).
    struct Patch {
        LV2_URID otype = 0;
        LV2_URID property = 0;
        std::vector<std::uint8_t> value;   // the value atom with its header
    };
    std::vector<Patch> patches() {
        std::vector<Patch> out;
        for (const auto& w : harness_->writes) {
            if (w.port != 61 || w.format != eventTransfer_) continue;
            const auto* obj = reinterpret_cast<const LV2_Atom_Object*>(w.data.data());
            Patch p;
            p.otype = obj->body.otype;
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get(obj, harness_->map(LV2_PATCH__property), &property, harness_->map(LV2_PATCH__value),
                                &value, 0);
            if (property) p.property = reinterpret_cast<const LV2_Atom_URID*>(property)->body;
            if (value) {
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(value);
                p.value.assign(bytes, bytes + lv2_atom_total_size(value));
            }
            out.push_back(p);
        }
        return out;
    }

    // Where a point of a looper (y growing upward from its bottom) is on the window.
    static std::pair<int, int> looperPoint(int channel, double x, double y) {
        return Layout::instance().inLooper(channel, x, y);
    }
};

TEST_F(Lv2UiTest, OpensInItsParentAsksForSizeAndBitmaps) {
    EXPECT_EQ(harness_->resizedWidth(), kWidth);
    EXPECT_EQ(harness_->resizedHeight(), kHeight);
    ASSERT_NE(harness_->widget(), 0ul);
    ::Window root = 0, parentOfUi = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    ASSERT_TRUE(XQueryTree(display_, harness_->widget(), &root, &parentOfUi, &children, &count));
    if (children) XFree(children);
    EXPECT_EQ(parentOfUi, parent_);
    const auto sent = patches();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().otype, harness_->map(LV2_PATCH__Get));
}

// Gtk and Qt hosts size their socket or container from the embedded window's hints.
TEST_F(Lv2UiTest, EmbeddedWindowCarriesItsSizeHints) {
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(display_, harness_->widget(), &hints, &supplied));
    ASSERT_TRUE(hints.flags & PMinSize);
    ASSERT_TRUE(hints.flags & PBaseSize);
    EXPECT_EQ(hints.min_width, kWidth);
    EXPECT_EQ(hints.min_height, kHeight);
    EXPECT_EQ(hints.base_width, kWidth);
    EXPECT_EQ(hints.base_height, kHeight);
}

// The control values the plug-in sends (in answer to patch:Get, or after a program
// or bank change) go to the ports; as tsv:Notify and as the older patch:Set alike.
TEST_F(Lv2UiTest, ValuesFromThePluginReachThePortsInBothMessageKinds) {
    for (const char* otype : {"urn:vellacor:tessivar#Notify", LV2_PATCH__Set}) {
        harness_->writes.clear();
        std::vector<float> values(vx::kParameterCount);
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Within each range: the editor writes nothing outside it.
            const vx::ParameterEntry& e = vx::kParameterEntries[i];
            values[i] = e.min + (e.max - e.min) * 0.01f * static_cast<float>(i);
        }
        std::vector<std::uint8_t> buffer(1024);
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, harness_->uridMap());
        lv2_atom_forge_set_buffer(&forge, buffer.data(), buffer.size());
        LV2_Atom_Forge_Frame frame;
        auto* msg = reinterpret_cast<LV2_Atom*>(lv2_atom_forge_object(&forge, &frame, 0, harness_->map(otype)));
        lv2_atom_forge_key(&forge, harness_->map(LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, harness_->map("urn:vellacor:tessivar#parameterValues"));
        lv2_atom_forge_key(&forge, harness_->map(LV2_PATCH__value));
        lv2_atom_forge_vector(&forge, sizeof(float), harness_->map(LV2_ATOM__Float), static_cast<std::uint32_t>(values.size()),
                              values.data());
        lv2_atom_forge_pop(&forge, &frame);
        harness_->portEvent(62, lv2_atom_total_size(msg), eventTransfer_, msg);
        for (std::uint32_t port : {2u, 17u, 45u}) {
            const auto* write = lastWriteTo(port);
            ASSERT_NE(write, nullptr) << otype << " port " << port;
            EXPECT_FLOAT_EQ(write->floatValue(), values[port]) << otype << " port " << port;
        }
    }
}

// tsv:parameterValues of any length: as many values as there are parameters reach the
// ports, the rest is ignored, and an empty vector writes nothing.
TEST_F(Lv2UiTest, ParameterValueVectorsOfAnyLengthAreReadSafely) {
    struct Case {
        std::size_t length;
        std::size_t written;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{vx::kParameterCount, vx::kParameterCount},
                         Case{vx::kParameterCount + 9, vx::kParameterCount}}) {
        SCOPED_TRACE(c.length);
        harness_->writes.clear();
        std::vector<float> values(c.length, 0.5f);
        const float none = 0.0f;  // the forge copies from a pointer even for no values
        std::vector<std::uint8_t> buffer(1024);
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, harness_->uridMap());
        lv2_atom_forge_set_buffer(&forge, buffer.data(), buffer.size());
        LV2_Atom_Forge_Frame frame;
        auto* msg = reinterpret_cast<LV2_Atom*>(lv2_atom_forge_object(&forge, &frame, 0, harness_->map("urn:vellacor:tessivar#Notify")));
        lv2_atom_forge_key(&forge, harness_->map(LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, harness_->map("urn:vellacor:tessivar#parameterValues"));
        lv2_atom_forge_key(&forge, harness_->map(LV2_PATCH__value));
        lv2_atom_forge_vector(&forge, sizeof(float), harness_->map(LV2_ATOM__Float), static_cast<std::uint32_t>(values.size()),
                              values.empty() ? &none : values.data());
        lv2_atom_forge_pop(&forge, &frame);
        harness_->portEvent(62, lv2_atom_total_size(msg), eventTransfer_, msg);
        std::size_t toParameters = 0;
        for (const auto& w : harness_->writes) toParameters += w.format == 0 && w.port < vx::kParameterCount ? 1 : 0;
        EXPECT_EQ(toParameters, c.written);
    }
}

// Some hosts pass a feature with a null URI before the end of the list: it is skipped.
TEST_F(Lv2UiTest, AFeatureWithoutAUriIsSkipped) {
    harness_->cleanup();
    harness_->setNullUriFeature(true);
    harness_->writes.clear();
    ASSERT_TRUE(harness_->instantiate("urn:vellacor:tessivar", std::string(TSV_SOURCE_DIR) + "/resources", parent_));
    EXPECT_NE(harness_->widget(), 0ul);
    EXPECT_FALSE(harness_->writes.empty()) << "the editor asked the plug-in for nothing";
    harness_->setNullUriFeature(false);
}

TEST_F(Lv2UiTest, ParentDestroyedBeforeCleanupDoesNotEndTheHost) {
    runFor(100);
    XDestroyWindow(display_, parent_);
    XSync(display_, False);
    parent_ = 0;
    sendBitmap(0, testBitmapPng(0.0));   // something to draw into the window that is gone
    sendValue(2, 1.0f);
    runFor(100);
    harness_->cleanup();   // Xlib's default error handler would exit the process here
    parent_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, kWidth, kHeight, 0, 0, 0);
    XMapWindow(display_, parent_);
    XSync(display_, False);
    EXPECT_TRUE(harness_->instantiate("urn:vellacor:tessivar", std::string(TSV_SOURCE_DIR) + "/resources", parent_));
}

TEST_F(Lv2UiTest, RefusesAnotherPluginAndHostsWithoutUridMap) {
    test::UiModuleHarness other(TSV_UI_MODULE);
    EXPECT_FALSE(other.instantiate("urn:someone:else", "/tmp", parent_));
    const LV2UI_Descriptor* d = other.descriptor();
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->URI, "urn:vellacor:tessivar#ui");
    const LV2_Feature* none[] = {nullptr};
    LV2UI_Widget widget = nullptr;
    EXPECT_EQ(d->instantiate(d, "urn:vellacor:tessivar", "/tmp", [](LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {},
                             nullptr, &widget, none),
              nullptr);
}

TEST_F(Lv2UiTest, DraggingTheLeftLoopEdgeWritesLoopStart) {
    sendBitmap(0, testBitmapPng(0.0));
    runFor(200);
    harness_->writes.clear();
    // Start 0.3 of 256 is x 76.8; drag that edge to x 64 (0.25).
    const auto [x0, y0] = looperPoint(0, 77, 10);
    const auto [x1, y1] = looperPoint(0, 64, 10);
    const std::string window = std::to_string(parent_);
    xdotool({"mousemove", "--window", window, std::to_string(x0), std::to_string(y0), "mousedown", "1", "mousemove",
             "--window", window, std::to_string(x0 - 6), std::to_string(y0), "mousemove", "--window", window,
             std::to_string(x1), std::to_string(y1), "mouseup", "1"});
    ASSERT_TRUE(runUntil([&] {
        const auto* w = lastWriteTo(29);
        return w != nullptr && std::fabs(w->floatValue() - 0.25f) < 1e-6f;
    })) << "no write of 0.25 to port 29";
    EXPECT_EQ(lastWriteTo(34), nullptr);   // the right channel was not touched
    const auto* offset = lastWriteTo(31);
    ASSERT_NE(offset, nullptr);
    EXPECT_FLOAT_EQ(offset->floatValue(), 0.0f);
}

TEST_F(Lv2UiTest, ContextMenuSendsTheBitmapOperation) {
    runFor(100);
    harness_->writes.clear();
    const auto [x, y] = looperPoint(1, 200, 200);
    const std::string window = std::to_string(parent_);
    xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "3"});
    // The menu's pop-up windows are the viewable override-redirect windows on the root.
    auto popups = [&] { return test::popupWindows(display_); };
    ASSERT_TRUE(runUntil([&] { return popups().size() == 1; }));
    const XWindowAttributes menu = popups()[0];
    // "Geometry" is the second item (20 points each, 4 points of margin at the top).
    xdotool({"mousemove", std::to_string(menu.x + 20), std::to_string(menu.y + 4 + 20 + 10)});
    ASSERT_TRUE(runUntil([&] { return popups().size() == 2; }));
    auto levels = popups();
    const XWindowAttributes sub = levels[0].x > levels[1].x ? levels[0] : levels[1];
    // "Flip Vertical" is the first item of the submenu.
    xdotool({"mousemove", std::to_string(sub.x + 20), std::to_string(sub.y + 4 + 10), "click", "1"});
    ASSERT_TRUE(runUntil([&] { return popups().empty() && !patches().empty(); }));
    const auto sent = patches();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].otype, harness_->map(LV2_PATCH__Set));
    EXPECT_EQ(sent[0].property, harness_->map("urn:vellacor:tessivar#bitmapOperation"));
    const auto* tuple = reinterpret_cast<const LV2_Atom_Tuple*>(sent[0].value.data());
    ASSERT_EQ(tuple->atom.type, harness_->map(LV2_ATOM__Tuple));
    std::vector<int> ints;
    LV2_ATOM_TUPLE_FOREACH(tuple, item) {
        ASSERT_EQ(item->type, harness_->map(LV2_ATOM__Int));
        ints.push_back(reinterpret_cast<const LV2_Atom_Int*>(item)->body);
    }
    EXPECT_EQ(ints, (std::vector<int>{1, 100}));
}

// The Default Images submenu shows its names and thumbnails as soon as it opens,
// before the pointer has been over any of its items.
TEST_F(Lv2UiTest, DefaultImagesMenuDrawsNamesAndThumbnailsAtOnce) {
    runFor(100);
    const auto [x, y] = looperPoint(1, 200, 200);
    const std::string window = std::to_string(parent_);
    xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "3"});
    auto popups = [&] { return test::popupWindows(display_); };
    ASSERT_TRUE(runUntil([&] { return popups().size() == 1; }));
    const XWindowAttributes menu = popups()[0];
    // "Default Images" follows the view's four submenus (20 points each, 4 of margin).
    xdotool({"mousemove", std::to_string(menu.x + 20), std::to_string(menu.y + 4 + 4 * 20 + 10)});
    ASSERT_TRUE(runUntil([&] { return popups().size() == 2; }));
    runFor(200);
    auto levels = popups();
    const XWindowAttributes sub = levels[0].x > levels[1].x ? levels[0] : levels[1];
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), sub.x, sub.y, static_cast<unsigned>(sub.width),
                              static_cast<unsigned>(sub.height), AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    auto grey = [&](int px, int py) {
        const unsigned long p = XGetPixel(image, px, py);
        return std::min({(p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff});
    };
    // The first item: a 32-point thumbnail from x 14, its name from x 52.
    int pale = 0, all = 0, darkText = 0, thumbnail = 0;
    for (int py = 0; py < sub.height; ++py)
        for (int px = 0; px < sub.width; ++px) {
            ++all;
            pale += grey(px, py) > 230;
            if (py >= 6 && py < 38 && px >= 52 && px < sub.width - 20) darkText += grey(px, py) < 90;
            if (py >= 8 && py < 36 && px >= 16 && px < 44) thumbnail += grey(px, py) <= 230;
        }
    XDestroyImage(image);
    EXPECT_GT(pale, all / 2) << "the menu's background is not drawn";
    EXPECT_GT(darkText, 20) << "the first name is not drawn";
    EXPECT_GT(thumbnail, 100) << "the first thumbnail is not drawn";
    xdotool({"mousemove", "--window", window, "5", "5", "click", "1"});
    EXPECT_TRUE(runUntil([&] { return popups().empty(); }));
}

// The viewable override-redirect windows on the root: a menu's pop-up windows.
std::vector<XWindowAttributes> overrideRedirectWindows(Display* d) {
    std::vector<XWindowAttributes> found;
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) && a.override_redirect && a.map_state == IsViewable) found.push_back(a);
    }
    if (children) XFree(children);
    return found;
}

// Viewable windows on the root other than the test's parent window.
std::vector<::Window> topLevelWindows(Display* d, ::Window except) {
    std::vector<::Window> found;
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (children[i] != except && XGetWindowAttributes(d, children[i], &a) && !a.override_redirect &&
            a.map_state == IsViewable)
            found.push_back(children[i]);
    }
    if (children) XFree(children);
    return found;
}

std::unique_ptr<ui::Image> capture(Display* d, ::Window w) {
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(d, w, &attrs)) return nullptr;
    auto shot = ui::Image::create(attrs.width, attrs.height);
    cairo_surface_t* source = cairo_xlib_surface_create(d, w, attrs.visual, attrs.width, attrs.height);
    cairo_t* cr = cairo_create(shot->surface());
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(source);
    cairo_surface_flush(shot->surface());
    return shot;
}

// The bundle given to the UI here has no HTML view program: the about button opens
// the page's text in a window of the UI's own.
TEST_F(Lv2UiTest, AboutButtonShowsThePageWithoutAnHtmlView) {
    runFor(100);
    ASSERT_TRUE(topLevelWindows(display_, parent_).empty());
    const std::string window = std::to_string(parent_);
    const auto [ax, ay] = Layout::instance().inButton("About");
    xdotool({"mousemove", "--window", window, std::to_string(ax), std::to_string(ay), "click", "1"});
    ASSERT_TRUE(runUntil([&] { return topLevelWindows(display_, parent_).size() == 1; }));
    const ::Window about = topLevelWindows(display_, parent_)[0];
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(display_, about, &name));
    EXPECT_STREQ(name, "About Tessivar");
    XFree(name);
    runFor(300);
    auto shot = capture(display_, about);
    ASSERT_TRUE(shot);
    // Some of the page's text is drawn: dark pixels on the pale background.
    int dark = 0;
    for (int y = 0; y < shot->height(); ++y)
        for (int x = 0; x < shot->width(); ++x)
            if (((shot->pixel(x, y) >> 8) & 0xff) < 100) ++dark;
    EXPECT_GT(dark, 500);
    ASSERT_TRUE(shot->writePng(std::string(TSV_BINARY_DIR) + "/editor-about.png"));   // docs/editor-about.png is a copy
}

#ifdef TSV_ABOUT_HELPER
// The HTML view program: every link it follows goes through its navigation policy, and
// a web or mail link reaches the launcher as its only argument while a link to a local
// file goes nowhere. The page follows its links by itself, in a fixed order and without
// a click (two frames while it is read, a refresh once it has loaded), so the test only
// waits for the launcher's record and never queries the web view's windows, which
// WebKit may replace while it loads.
TEST_F(Lv2UiTest, HtmlViewHandsWebLinksToTheLauncherOnly) {
    tsv::test::ScratchFolder dir;
    const std::string page = dir.write(
        "page.html",
        "<html><head><meta http-equiv='refresh' content='0; url=https://vellacor.example.com/x'></head><body>"
        "<iframe src='file:///etc/hosts'></iframe>"
        "<iframe src='mailto:someone@vellacor.example.com'></iframe>"
        "</body></html>");
    const std::string launcher = dir.script("launcher", "printf '%s|%s\\n' \"$#\" \"$1\" >> \"" + dir.file("opened") + "\"\n");
    auto view = ui::ChildProcess::start({TSV_ABOUT_HELPER, page, launcher}, false);
    ASSERT_TRUE(view);
    // Each launcher runs as a process of its own: their lines may come in either order.
    const auto lines = [&] {
        std::vector<std::string> out;
        std::istringstream in(dir.read("opened"));
        for (std::string line; std::getline(in, line);) out.push_back(line);
        std::sort(out.begin(), out.end());
        return out;
    };
    ASSERT_TRUE(runUntil([&] { return lines().size() >= 2; }, 30000)) << "the launcher got: " << dir.read("opened");
    EXPECT_EQ(lines(), (std::vector<std::string>{"1|https://vellacor.example.com/x",
                                                  "1|mailto:someone@vellacor.example.com"}));
    EXPECT_FALSE(view->poll());   // still showing the page
    view->terminate();
}
#endif

TEST_F(Lv2UiTest, WheelCtrlClickTypingAndAToggleWriteTheirControlsInTouches) {
    runFor(100);
    harness_->writes.clear();
    const std::string window = std::to_string(parent_);
    const Layout& layout = Layout::instance();
    const auto [dx, dy] = layout.inControl(2, 0.5);   // Delay L at 0.25 s
    // The wheel: one notch up is a hundredth of the bar, which at 250 ms on the time
    // curve is less than a hundredth of the 4 s range.
    xdotool({"mousemove", "--window", window, std::to_string(dx), std::to_string(dy), "click", "4"});
    ASSERT_TRUE(runUntil([&] {
        const auto* w = lastWriteTo(2);
        return w != nullptr && w->floatValue() > 0.26f && w->floatValue() < 0.29f;
    })) << "the wheel did not step Delay L";
    // Double click and type a value.
    xdotool({"click", "--repeat", "2", "--delay", "60", "1"});
    runFor(100);
    xdotool({"type", "--delay", "20", "1.5"});
    xdotool({"key", "Return"});
    ASSERT_TRUE(runUntil([&] {
        const auto* w = lastWriteTo(2);
        return w != nullptr && std::fabs(w->floatValue() - 1.5f) < 1e-6f;
    })) << "the typed value did not arrive";
    // Ctrl-click goes back to the default.
    xdotool({"keydown", "ctrl", "click", "1", "keyup", "ctrl"});
    ASSERT_TRUE(runUntil([&] {
        const auto* w = lastWriteTo(2);
        return w != nullptr && std::fabs(w->floatValue() - 0.25f) < 1e-6f;
    })) << "Ctrl-click did not reset Delay L";
    // A toggle.
    const auto [tx, ty] = layout.inControl(4, 0.5);   // Reverse L
    xdotool({"mousemove", "--window", window, std::to_string(tx), std::to_string(ty), "click", "1"});
    ASSERT_TRUE(runUntil([&] {
        const auto* w = lastWriteTo(4);
        return w != nullptr && w->floatValue() == 1.0f;
    })) << "the toggle did not switch Reverse L on";
    // Every change came inside a touch of its port.
    std::vector<std::pair<std::uint32_t, bool>> touches;
    for (const auto& t : harness_->touches) touches.emplace_back(t.port, t.grabbed);
    ASSERT_GE(touches.size(), 8u);
    for (std::size_t i = 0; i + 1 < touches.size(); i += 2) {
        EXPECT_TRUE(touches[i].second);
        EXPECT_FALSE(touches[i + 1].second);
        EXPECT_EQ(touches[i].first, touches[i + 1].first);
    }
    EXPECT_EQ(touches.back().first, 4u);
}

TEST_F(Lv2UiTest, FollowsTheHostsSizeWithItsLayout) {
    runFor(100);
    ASSERT_TRUE(harness_->resizeUi(kWidth / 2, kHeight / 2));
    runFor(100);
    XWindowAttributes attrs;
    ASSERT_TRUE(XGetWindowAttributes(display_, harness_->widget(), &attrs));
    EXPECT_EQ(attrs.width, kWidth / 2);
    EXPECT_EQ(attrs.height, kHeight / 2);
    harness_->writes.clear();
    // A click where Reverse R now is, at half the size.
    const auto [x, y] = Layout::instance().inControl(5, 0.5, 0.5);
    xdotool({"mousemove", "--window", std::to_string(parent_), std::to_string(x), std::to_string(y), "click", "1"});
    ASSERT_TRUE(runUntil([&] {
        const auto* w = lastWriteTo(5);
        return w != nullptr && w->floatValue() == 1.0f;
    }));
    EXPECT_EQ(lastWriteTo(4), nullptr);
}

TEST_F(Lv2UiTest, DroppedPngFileLoadsIntoTheBitmapUnderThePointer) {
    tsv::test::ScratchFolder dir;
    const auto png = testBitmapPng(0.3);
    const std::string path = dir.write("dropped image.png", std::string(png.begin(), png.end()));
    runFor(100);
    harness_->writes.clear();
    test::XdndSource source(display_);
    ASSERT_TRUE(source.isAware(harness_->widget()));
    const auto [x, y] = looperPoint(1, 128, 128);
    source.drop(harness_->widget(), x, y, "file://" + std::string("localhost") + dir.root().string() + "/dropped%20image.png\r\n");
    ASSERT_TRUE(runUntil([&] { return source.pump(); })) << "the drop was not finished";
    EXPECT_TRUE(source.statusAccepted());
    EXPECT_TRUE(source.accepted());
    const auto sent = patches();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].property, harness_->map("urn:vellacor:tessivar#bitmapR"));
    const auto* value = reinterpret_cast<const LV2_Atom*>(sent[0].value.data());
    ASSERT_EQ(value->type, harness_->map(LV2_ATOM__Path));
    EXPECT_STREQ(static_cast<const char*>(LV2_ATOM_BODY_CONST(value)), path.c_str());
    // Something that is not a PNG file is refused, and the source hears so.
    test::XdndSource other(display_);
    other.drop(harness_->widget(), x, y, "http://example.com/a.png\r\n");
    ASSERT_TRUE(runUntil([&] { return other.pump(); }));
    EXPECT_FALSE(other.accepted());
    EXPECT_EQ(patches().size(), 1u);
}

// A drag source that is gone before the editor answers it (a file manager that exited
// mid-drag, or a late message from one): the replies on its window fail, and Xlib's
// default error handler, which this test process keeps, would end the host. The editor
// then takes the next drag as ever.
TEST_F(Lv2UiTest, ADragSourceThatVanishesMidDragDoesNotEndTheHost) {
    struct Step {
        const char* type;
        bool typeList;
    };
    struct Case {
        const char* what;
        std::vector<Step> before;  // while the source is there
        std::vector<Step> after;   // once it is gone
    };
    const Case cases[] = {
        {"position from a source that is gone", {{"XdndEnter", false}}, {{"XdndPosition", false}}},
        {"drop from a source that is gone", {{"XdndEnter", false}, {"XdndPosition", false}}, {{"XdndDrop", false}}},
        {"drop without an enter", {}, {{"XdndDrop", false}}},
        {"types listed on a source that is gone", {}, {{"XdndEnter", true}, {"XdndPosition", false}, {"XdndDrop", false}}},
    };
    runFor(100);
    const auto [x, y] = looperPoint(0, 128, 128);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::XdndSource source(display_);
        for (const Step& s : c.before) source.send(harness_->widget(), s.type, x, y, s.typeList);
        XSync(display_, False);
        runFor(50);
        source.vanish();
        for (const Step& s : c.after) source.send(harness_->widget(), s.type, x, y, s.typeList);
        XSync(display_, False);
        runFor(100);
    }
    tsv::test::ScratchFolder dir;
    const auto png = testBitmapPng(0.3);
    const std::string path = dir.write("after.png", std::string(png.begin(), png.end()));
    harness_->writes.clear();
    test::XdndSource next(display_);
    next.drop(harness_->widget(), x, y, "file://" + path + "\r\n");
    ASSERT_TRUE(runUntil([&] { return next.pump(); })) << "the drop after them was not finished";
    EXPECT_TRUE(next.accepted());
    ASSERT_EQ(patches().size(), 1u);
}

// The same landmarks at scale factors 1 and 2: a looper's loop region, a full bar, an
// empty well, an "on" toggle, the background.
TEST_F(Lv2UiTest, ScaleFactorTwoDrawsTheSameEditorAtTwiceTheSize) {
    const Layout& layout = Layout::instance();
    const std::vector<std::pair<int, int>> landmarks = {
        layout.inLooper(0, 125, 60), layout.inControl(46, 0.5), layout.inControl(0, 0.9), layout.inControl(5, 0.92),
        {kWidth / 2, kHeight - 5}};
    auto draw = [&](float scale) -> std::unique_ptr<ui::Image> {
        harness_->cleanup();
        XResizeWindow(display_, parent_, static_cast<unsigned>(kWidth * scale), static_cast<unsigned>(kHeight * scale));
        XSync(display_, False);
        harness_->setScaleFactor(scale);
        if (!harness_->instantiate("urn:vellacor:tessivar", std::string(TSV_SOURCE_DIR) + "/resources", parent_)) return nullptr;
        EXPECT_EQ(harness_->resizedWidth(), static_cast<int>(kWidth * scale));
        EXPECT_EQ(harness_->resizedHeight(), static_cast<int>(kHeight * scale));
        sendBitmap(0, testBitmapPng(0.0));
        sendValue(29, 0.3f);
        sendValue(30, 0.55f);
        sendValue(31, 0.2f);
        sendValue(5, 1.0f);
        runFor(300);
        return capture(display_, parent_);
    };
    auto one = draw(1.0f);
    auto two = draw(2.0f);
    ASSERT_TRUE(one && two);
    ASSERT_EQ(two->width(), 2 * kWidth);
    ASSERT_EQ(two->height(), 2 * kHeight);
    auto channel = [](std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xff); };
    for (const auto& [x, y] : landmarks) {
        const std::uint32_t a = one->pixel(x, y), b = two->pixel(2 * x, 2 * y);
        for (int shift : {0, 8, 16}) EXPECT_NEAR(channel(a, shift), channel(b, shift), 24) << x << "," << y;
    }
    // And they are what they should be: red over the bitmap, the bar's yellow, the
    // toggle's yellow, the pale well.
    const auto [rx, ry] = landmarks[0];
    EXPECT_GT(channel(two->pixel(2 * rx, 2 * ry), 16), channel(two->pixel(2 * rx, 2 * ry), 8));
    for (int i : {1, 3}) {
        const auto [yx, yy] = landmarks[static_cast<std::size_t>(i)];
        const std::uint32_t p = two->pixel(2 * yx, 2 * yy);
        EXPECT_GT(channel(p, 16), 200);
        EXPECT_LT(channel(p, 0), 150) << "not yellow at landmark " << i;
    }
    ASSERT_TRUE(two->writePng(std::string(TSV_BINARY_DIR) + "/editor-scale2.png"));
    // The context menu grows with the editor: five rows of 20 points and 8 of margin.
    const auto [mx, my] = layout.inLooper(1, 200, 200, 2.0);
    xdotool({"mousemove", "--window", std::to_string(parent_), std::to_string(mx), std::to_string(my), "click", "3"});
    std::vector<XWindowAttributes> menus;
    ASSERT_TRUE(runUntil([&] {
        menus = overrideRedirectWindows(display_);
        return menus.size() == 1;
    }));
    EXPECT_EQ(menus[0].height, 2 * (5 * 20 + 8));
    xdotool({"key", "Escape"});
    xdotool({"mousemove", "1", "1", "click", "1"});
}

TEST(TessivarUiScale, HostScaleThenXftDpiThenOne) {
    const float two = 2.0f, bad = -1.0f, huge = 9.0f;
    EXPECT_DOUBLE_EQ(TessivarUi::chooseScale(&two, "Xft.dpi:\t144\n"), 2.0);
    EXPECT_DOUBLE_EQ(TessivarUi::chooseScale(nullptr, "Xft.antialias:\t1\nXft.dpi:\t144\n"), 1.5);
    EXPECT_DOUBLE_EQ(TessivarUi::chooseScale(&bad, "Xft.dpi:\t192\n"), 2.0);
    EXPECT_DOUBLE_EQ(TessivarUi::chooseScale(nullptr, "MyXft.dpi:\t192\n"), 1.0);
    EXPECT_DOUBLE_EQ(TessivarUi::chooseScale(nullptr, nullptr), 1.0);
    EXPECT_DOUBLE_EQ(TessivarUi::chooseScale(&huge, nullptr), 4.0);
}

// Before any value arrives (a host that sends none, as jalv -s) the editor shows the
// values a new plug-in instance starts with: sending them changes no pixel.
TEST_F(Lv2UiTest, StartsFromTheParameterDefaults) {
    runFor(300);
    const auto before = capture(display_, parent_);
    ASSERT_TRUE(before);
    // The Turtle's defaults: the initial program, raised to each minimum.
    const std::pair<std::uint32_t, float> defaults[] = {
        {2, 0.25f}, {3, 0.25f}, {10, 0.7f}, {11, 0.7f}, {12, 0.5f}, {13, 0.5f}, {14, 1.0f}, {15, 1.0f},
        {17, 50.0f}, {22, 50.0f}, {29, 0.3f}, {30, 0.5f}, {32, 0.35f}, {34, 0.3f}, {35, 0.5f}, {37, 0.35f},
        {42, 15.0f}, {44, 0.2f}, {45, 0.5f}, {46, 1.0f}, {52, 0.2f}};
    for (const auto& [port, value] : defaults) sendValue(port, value);
    runFor(300);
    const auto after = capture(display_, parent_);
    ASSERT_TRUE(after);
    ASSERT_EQ(before->width(), after->width());
    ASSERT_EQ(before->height(), after->height());
    int differing = 0;
    for (int y = 0; y < before->height(); ++y)
        for (int x = 0; x < before->width(); ++x) differing += before->pixel(x, y) != after->pixel(x, y);
    EXPECT_EQ(differing, 0);
}

TEST_F(Lv2UiTest, ScreenshotOfTheEditor) {
    sendBitmap(0, testBitmapPng(0.0));
    sendBitmap(1, testBitmapPng(1.7));
    const std::pair<std::uint32_t, float> values[] = {
        {2, 0.35f}, {3, 0.5f},  {6, 0.45f}, {9, 0.4f},  {7, -0.2f}, {8, 0.15f}, {10, 0.7f},  {11, 0.6f},
        {12, 0.5f}, {13, 0.55f}, {14, 1.0f}, {15, 0.8f}, {16, -12.f}, {21, -18.f}, {17, 50.f}, {22, 80.f},
        {45, 0.5f}, {46, 0.9f}, {44, 0.2f}, {52, 0.2f}, {29, 0.3f}, {30, 0.55f}, {31, 0.2f}, {34, 0.45f},
        {35, 0.7f}, {36, 0.05f}, {59, 0.4f}, {60, 0.65f}, {4, 1.0f}, {50, 1.0f}, {41, 2.0f}, {42, 24.0f},
        {43, 0.5f}, {0, 0.05f}, {18, 0.01f}, {20, 0.2f}, {26, 0.3f}};
    for (const auto& [port, value] : values) sendValue(port, value);
    // The filter pictures and meters as a playing plug-in fills them.
    std::vector<float> state = {48000.0f};
    for (int ch = 0; ch < 2; ++ch) {
        const float warp = ch == 0 ? 0.7f : 0.6f, resonance = ch == 0 ? 0.5f : 0.55f;
        state.insert(state.end(), {24.0f, warp, resonance});
        for (int i = 0; i < 24; ++i) state.push_back(-resonance * (0.55f + 0.4f * std::sin(0.37f * i + 1.3f * ch)));
    }
    state.push_back(120.0f);   // the tempo
    sendFloats("filterState", state);
    sendFloats("meters", {0.3f, 0.6f, 0.45f, 0.25f, 1.2f, 0.7f});
    runFor(400);

    auto shot = capture(display_, parent_);
    ASSERT_TRUE(shot);

    // The left looper shows the bitmap (not the white of an empty view) with the red
    // region over it; the slider area has the track colour.
    const auto [bx, by] = looperPoint(0, 200, 200);
    EXPECT_NE(shot->pixel(bx, by) & 0xffffff, 0xffffffu);
    const auto [rx, ry] = looperPoint(0, 100, 60);   // inside the region: start 76.8, end 140.8, y 51.2 .. 81.2
    EXPECT_GT((shot->pixel(rx, ry) >> 16) & 0xff, (shot->pixel(rx, ry) >> 8) & 0xff);
    ASSERT_TRUE(shot->writePng(std::string(TSV_BINARY_DIR) + "/editor.png"));   // docs/editor.png is a copy
}

}  // namespace
}  // namespace tsv::editor
