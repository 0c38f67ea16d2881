// The editor in a real host: jalv.gtk3 under a private X server and a private JACK
// server with the dummy driver. A probe client plays impulses through the plug-in,
// and the pointer and keys (xdotool) and a small XDND source act on the editor as a
// user would. Each test looks at what the plug-in does, not at what the editor sent.
// Skipped, with the reason, when a host program cannot start here.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "editor/BarScale.h"
#include "editor/FilterPanel.h"
#include "editor/PopUpButton.h"
#include "editor/TessivarEditor.h"
#include "editor/VXBitmapLooper.h"
#include "editor/VXFilterView.h"
#include "editor/VXPeakMeter.h"
#include "platform/ui/ChildProcess.h"
#include "platform/ui/Control.h"
#include "platform/ui/FileChooser.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"
#include "tests/editor/JackProbe.h"
#include "tests/editor/PopupWindows.h"
#include "tests/editor/XdndSource.h"
#include "tests/editor/XvfbServer.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/ScratchFolder.h"

namespace tsv::editor {
namespace {

using Clock = std::chrono::steady_clock;

bool waitFor(const std::function<bool()>& condition, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

// The editor's window: the viewable window that announces XdndAware and has the
// editor's shape (jalv's own top-level window has XdndAware too, but not the shape).
::Window findEditor(Display* d, ::Window w) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable && a.width > 0 &&
        std::abs(a.width * TessivarEditor::kHeight - a.height * TessivarEditor::kWidth) < 2 * TessivarEditor::kWidth) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, w, XInternAtom(d, "XdndAware", False), 0, 1, False, XA_ATOM, &type, &format, &count, &after,
                               &data) == Success && data != nullptr) {
            XFree(data);
            // GTK's windows carry a WM_CLASS; ours does not.
            XClassHint hint{};
            if (!XGetClassHint(d, w, &hint)) return w;
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
    }
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
    ::Window found = 0;
    for (unsigned int i = 0; i < n && found == 0; ++i) found = findEditor(d, children[i]);
    if (children) XFree(children);
    return found;
}

class JalvEditorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        skip_ = "";
        xvfb_ = test::XvfbServer::start().release();
        if (!xvfb_) return void(skip_ = "no X server could be started (Xvfb)");
        setenv("DISPLAY", xvfb_->display().c_str(), 1);
        const std::string server = "tsv-editor-" + std::to_string(getpid());
        setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        jackd_ = ui::ChildProcess::start({"jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "512"}, true)
                     .release();
        if (!jackd_) return void(skip_ = "jackd cannot be started");
        waitFor([&] { return (probe_ = test::JackProbe::open(server, 48000, 120.0).release()) != nullptr; }, 10.0);
        if (!probe_) return void(skip_ = "the private JACK server (dummy driver) did not come up");
        setenv("LV2_PATH", TSV_LV2_DIR, 1);
        setenv("NO_AT_BRIDGE", "1", 1);
        setenv("GDK_BACKEND", "x11", 1);
        jalv_ = ui::ChildProcess::start({"jalv.gtk3", "-x", "--jack-name", "tsvjalv", "urn:vellacor:tessivar"}, true).release();
        if (!jalv_) return void(skip_ = "jalv.gtk3 cannot be started");
        display_ = XOpenDisplay(xvfb_->display().c_str());
        if (!waitFor([&] { return probe_->connectTo("tsvjalv"); }, 15.0))
            return void(skip_ = "jalv.gtk3 did not come up as a JACK client: " + (jalv_->poll(), jalv_->output()));
        if (!waitFor([&] { return (editor_ = findEditor(display_, DefaultRootWindow(display_))) != 0; }, 10.0))
            return void(skip_ = "jalv.gtk3 shows no Tessivar editor");
    }
    static void TearDownTestSuite() {
        if (display_) XCloseDisplay(display_);
        display_ = nullptr;
        delete probe_;
        probe_ = nullptr;
        if (jalv_) jalv_->terminate();
        delete jalv_;
        jalv_ = nullptr;
        if (jackd_) jackd_->terminate();
        delete jackd_;
        jackd_ = nullptr;
        delete xvfb_;
        xvfb_ = nullptr;
    }
    void SetUp() override {
        if (!skip_.empty()) GTEST_SKIP() << skip_;
    }

    // The left channel's echo time, from a response that began after now.
    static double echoNow() {
        const std::size_t now = probe_->framesRecorded();
        std::vector<float> r;
        waitFor([&] { return !(r = probe_->responseAfter(now)).empty(); }, 5.0);
        return test::JackProbe::echoSeconds(r, probe_->sampleRate());
    }
    static std::vector<float> responseNow(int channel = 0) {
        const std::size_t now = probe_->framesRecorded();
        std::vector<float> r;
        waitFor([&] { return !(r = probe_->responseAfter(now, channel)).empty(); }, 5.0);
        return r;
    }
    // Waits until the echo settles near a time (the delay glides to a new value).
    static bool echoSettlesAt(double seconds) {
        return waitFor([&] { return std::fabs(echoNow() - seconds) < 0.003; }, 8.0);
    }

    static void xdotool(const std::vector<std::string>& args) {
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        auto p = ui::ChildProcess::start(argv, false);
        ASSERT_TRUE(p);
        p->wait();
        ASSERT_EQ(p->exitStatus(), 0);
    }
    // Where a control's middle (or a point along it) is in the editor's window.
    static std::pair<int, int> inControl(int index, double fx = 0.5) {
        const ui::Rect f = layout().control(index)->frame();
        return toX(ui::Point{f.minX() + f.width() * fx, f.minY() + f.height() * 0.5});
    }
    static std::pair<int, int> inLooper(int channel, double x, double y) {
        return toX(layout().looper(channel)->convertPointToView(ui::Point{x, y}, nullptr));
    }
    static std::pair<int, int> toX(ui::Point p) {
        XWindowAttributes a;
        XGetWindowAttributes(display_, editor_, &a);
        const double s = a.width / TessivarEditor::kWidth;
        return {static_cast<int>(std::lround(p.x * s)), static_cast<int>(std::lround((TessivarEditor::kHeight - p.y) * s))};
    }
    static const TessivarEditor& layout() {
        static ui::Window window(ui::Size{TessivarEditor::kWidth, TessivarEditor::kHeight});
        static test::RecordingHost host;
        static ui::FileChooser chooser([](const ui::FileChooser::Request&, ui::FileChooser::Completion done) { done(std::nullopt); });
        static TessivarEditor editor(window, host, chooser, {});
        return editor;
    }
    // The viewable override-redirect windows: the pop-up windows of an open menu.
    static std::vector<XWindowAttributes> popups() { return test::popupWindows(display_); }
    static std::uint32_t pixel(int x, int y) {
        XImage* image = XGetImage(display_, editor_, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) return 0;
        const std::uint32_t p = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xffffff;
        XDestroyImage(image);
        return p;
    }

    static std::string skip_;
    static test::XvfbServer* xvfb_;
    static ui::ChildProcess* jackd_;
    static ui::ChildProcess* jalv_;
    static test::JackProbe* probe_;
    static Display* display_;
    static ::Window editor_;
};

std::string JalvEditorTest::skip_;
test::XvfbServer* JalvEditorTest::xvfb_ = nullptr;
ui::ChildProcess* JalvEditorTest::jackd_ = nullptr;
ui::ChildProcess* JalvEditorTest::jalv_ = nullptr;
test::JackProbe* JalvEditorTest::probe_ = nullptr;
Display* JalvEditorTest::display_ = nullptr;
::Window JalvEditorTest::editor_ = 0;

TEST_F(JalvEditorTest, WheelTypedValueResetAndAToggleChangeThePluginsSound) {
    ASSERT_TRUE(echoSettlesAt(0.25)) << "the default echo: " << echoNow();
    const std::string w = std::to_string(editor_);
    const auto [dx, dy] = inControl(2);   // Delay L
    // Two wheel notches up: two hundredths of the bar along its time curve.
    const BarScale scale = BarScale::forParameter(2);
    const double notched = scale.value(scale.position(0.25, 0.0, 4.0) + 0.02, 0.0, 4.0);
    xdotool({"mousemove", "--window", w, std::to_string(dx), std::to_string(dy), "click", "--repeat", "2", "--delay", "450", "4"});
    EXPECT_TRUE(echoSettlesAt(notched)) << "after the wheel: " << echoNow();
    // Double click, type a value, Return.
    xdotool({"click", "--repeat", "2", "--delay", "60", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    xdotool({"type", "--delay", "30", "0.5"});
    xdotool({"key", "Return"});
    EXPECT_TRUE(echoSettlesAt(0.5)) << "after typing 0.5: " << echoNow();
    // Ctrl-click: the default again.
    xdotool({"keydown", "ctrl", "click", "1", "keyup", "ctrl"});
    EXPECT_TRUE(echoSettlesAt(0.25)) << "after the reset: " << echoNow();
    // Reverse R, on and off again: the right echo is played backwards in segments,
    // so the right channel's response changes each time. (The left channel stays
    // as it is for the tests that follow.)
    auto differenceFrom = [&](const std::vector<float>& reference) {
        const std::vector<float> now = responseNow(1);
        double d = 0.0;
        for (std::size_t i = 0; i < now.size() && i < reference.size(); ++i) d += std::fabs(now[i] - reference[i]);
        return d;
    };
    const auto [tx, ty] = inControl(5);
    const std::vector<float> off = responseNow(1);
    xdotool({"mousemove", "--window", w, std::to_string(tx), std::to_string(ty), "click", "1"});
    EXPECT_TRUE(waitFor([&] { return differenceFrom(off) > 0.1; }, 8.0)) << "Reverse R on did not change the sound";
    const std::vector<float> on = responseNow(1);
    xdotool({"click", "1"});
    EXPECT_TRUE(waitFor([&] { return differenceFrom(on) > 0.1; }, 8.0)) << "Reverse R off did not change the sound";
}

// Delay L's bar in jalv.gtk3: a click anywhere on it leaves the echo where it is; a
// drag of 20 pixels from 0.25 s moves it by less than 50 ms.
TEST_F(JalvEditorTest, AClickLeavesABarAloneAndAShortDragMovesItALittle) {
    ASSERT_TRUE(echoSettlesAt(0.25)) << echoNow();
    const std::string w = std::to_string(editor_);
    const auto [fx, fy] = inControl(2, 0.9);
    xdotool({"mousemove", "--window", w, std::to_string(fx), std::to_string(fy), "click", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(echoSettlesAt(0.25)) << "a click moved Delay L: " << echoNow();
    const auto [dx, dy] = inControl(2, 0.3);
    xdotool({"mousemove", "--window", w, std::to_string(dx), std::to_string(dy), "mousedown", "1", "sleep", "0.1",
             "mousemove_relative", "--", "10", "0", "sleep", "0.1", "mousemove_relative", "--", "10", "0", "sleep", "0.2",
             "mouseup", "1"});
    EXPECT_TRUE(waitFor([&] { const double e = echoNow(); return e > 0.253 && e < 0.3; }, 8.0))
        << "after a drag of 20 pixels: " << echoNow();
    xdotool({"keydown", "ctrl", "click", "1", "keyup", "ctrl"});
    EXPECT_TRUE(echoSettlesAt(0.25)) << "after the reset: " << echoNow();
}

TEST_F(JalvEditorTest, ADroppedPngFileLoadsIntoThePlugin) {
    tsv::test::ScratchFolder dir;
    // A green picture: once the plug-in has loaded it, its own copy comes back to the
    // editor and shows.
    auto image = ui::Image::create(256, 256);
    cairo_t* cr = cairo_create(image->surface());
    cairo_set_source_rgb(cr, 0.1, 0.8, 0.2);
    cairo_paint(cr);
    cairo_destroy(cr);
    const std::string path = dir.file("green.png");
    ASSERT_TRUE(image->writePng(path));
    const auto [x, y] = inLooper(1, 40, 200);
    auto green = [&] {
        const std::uint32_t p = pixel(x, y);
        return ((p >> 8) & 0xff) > 150 && ((p >> 16) & 0xff) < 80;
    };
    ASSERT_FALSE(green());
    test::XdndSource source(display_);
    ASSERT_TRUE(source.isAware(editor_));
    source.drop(editor_, x, y, "file://" + path + "\r\n");
    ASSERT_TRUE(waitFor([&] { return source.pump(); }, 5.0)) << "the drop was not finished";
    EXPECT_TRUE(source.accepted());
    EXPECT_TRUE(waitFor(green, 8.0)) << "the dropped bitmap did not come back from the plug-in";
}

// The program menu: store the current sound into a slot, switch to another slot
// (the default sound), and back: the plug-in plays the stored sound again.
TEST_F(JalvEditorTest, ProgramsChosenInTheEditorSwitchThePluginsSound) {
    const std::string w = std::to_string(editor_);
    const auto [dx, dy] = inControl(2);   // Delay L
    xdotool({"mousemove", "--window", w, std::to_string(dx), std::to_string(dy), "click", "--repeat", "2", "--delay", "60", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    xdotool({"type", "--delay", "30", "0.4"});
    xdotool({"key", "Return"});
    ASSERT_TRUE(echoSettlesAt(0.4)) << echoNow();
    // Rows of the program menu are 20 points high from 4 points down: the slots 0 ... 15,
    // "Rename Current...", "Store Current Sound Into".
    auto openMenu = [&] {
        const ui::Rect f = layout().programButton()->frame();
        const auto [px, py] = toX(ui::Point{f.minX() + 20, f.minY() + 8});
        xdotool({"mousemove", "--window", w, std::to_string(px), std::to_string(py), "click", "1"});
        return waitFor([&] { return popups().size() == 1; }, 5.0);
    };
    auto rowY = [](const XWindowAttributes& menu, int row) { return std::to_string(menu.y + 4 + row * 20 + 10); };
    auto choose = [&](int slot) {
        ASSERT_TRUE(openMenu());
        const XWindowAttributes menu = popups()[0];
        xdotool({"mousemove", std::to_string(menu.x + 30), rowY(menu, slot), "click", "1"});
        ASSERT_TRUE(waitFor([&] { return popups().empty(); }, 5.0));
    };
    ASSERT_TRUE(openMenu());
    const XWindowAttributes menu = popups()[0];
    xdotool({"mousemove", std::to_string(menu.x + 30), rowY(menu, 17)});
    ASSERT_TRUE(waitFor([&] { return popups().size() == 2; }, 5.0));
    auto levels = popups();
    const XWindowAttributes sub = levels[0].x > levels[1].x ? levels[0] : levels[1];
    xdotool({"mousemove", std::to_string(sub.x + 30), rowY(sub, 7), "click", "1"});
    ASSERT_TRUE(waitFor([&] { return popups().empty(); }, 5.0));
    choose(6);
    EXPECT_TRUE(echoSettlesAt(0.25)) << "program 6 did not bring the default delay: " << echoNow();
    choose(7);
    EXPECT_TRUE(echoSettlesAt(0.4)) << "program 7 did not bring back the stored delay: " << echoNow();
}

// The left channel's filter picture as jalv.gtk3 shows it, while the plug-in runs:
// with a uniform bitmap every step reads the same column, so the picture stands
// still; a new Filter Order typed into the editor, and then another bitmap dropped on
// the looper, each change it.
TEST_F(JalvEditorTest, TheFilterPictureFollowsFilterOrderAndTheBitmap) {
    tsv::test::ScratchFolder dir;
    auto uniform = [&](const std::string& name, double grey) {
        auto image = ui::Image::create(256, 256);
        cairo_t* cr = cairo_create(image->surface());
        cairo_set_source_rgb(cr, grey, grey, grey);
        cairo_paint(cr);
        cairo_destroy(cr);
        const std::string path = dir.file(name);
        EXPECT_TRUE(image->writePng(path));
        return path;
    };
    const ui::Rect frame = layout().filterPanel()->picture(0)->frame();
    auto grab = [&] {
        const auto [x0, y0] = toX(ui::Point{frame.minX(), frame.maxY()});
        const auto [x1, y1] = toX(ui::Point{frame.maxX(), frame.minY()});
        std::vector<std::uint32_t> pixels;
        XImage* image = XGetImage(display_, editor_, x0, y0, static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0),
                                  AllPlanes, ZPixmap);
        if (image == nullptr) return pixels;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)));
        XDestroyImage(image);
        return pixels;
    };
    auto differing = [](const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
        if (a.size() != b.size()) return static_cast<int>(std::max(a.size(), b.size()));
        int n = 0;
        for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
        return n;
    };
    // Still: the same pixels a quarter of a second apart.
    std::vector<std::uint32_t> still;
    auto settles = [&] {
        return waitFor([&] {
            const auto a = grab();
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            still = grab();
            return !a.empty() && differing(a, still) == 0;
        }, 10.0);
    };
    auto dropOnLeft = [&](const std::string& path) {
        const auto [x, y] = inLooper(0, 128, 128);
        test::XdndSource source(display_);
        source.drop(editor_, x, y, "file://" + path + "\r\n");
        ASSERT_TRUE(waitFor([&] { return source.pump(); }, 5.0)) << "the drop was not finished";
        ASSERT_TRUE(source.accepted());
    };
    auto writeShot = [&](const std::string& name) {
        const auto [x0, y0] = toX(ui::Point{frame.minX(), frame.maxY()});
        const auto [x1, y1] = toX(ui::Point{layout().filterPanel()->meter(0)->frame().maxX(), frame.minY()});
        XImage* image = XGetImage(display_, editor_, x0, y0, static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0),
                                  AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        auto shot = ui::Image::create(image->width, image->height);
        unsigned char* data = cairo_image_surface_get_data(shot->surface());
        const int stride = cairo_image_surface_get_stride(shot->surface());
        for (int y = 0; y < image->height; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
            for (int x = 0; x < image->width; ++x)
                row[x] = 0xff000000u | (static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xffffffu);
        }
        cairo_surface_mark_dirty(shot->surface());
        XDestroyImage(image);
        EXPECT_TRUE(shot->writePng(std::string(TSV_BINARY_DIR) + "/" + name));
    };
    const std::string w = std::to_string(editor_);
    auto typeInto = [&](int index, const std::string& text) {
        const auto [x, y] = inControl(index);
        xdotool({"mousemove", "--window", w, std::to_string(x), std::to_string(y), "click", "--repeat", "2", "--delay", "60", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        xdotool({"type", "--delay", "30", text});
        xdotool({"key", "Return"});
        xdotool({"mousemove", "0", "0"});   // no tooltip over the picture
    };
    // The filter takes new coefficients and its order at the scan's steps; with the
    // default Step Time 0 the first step comes after some 26 seconds.
    typeInto(43, "0.05");   // Step Time
    dropOnLeft(uniform("grey80.png", 0.8));
    ASSERT_TRUE(settles()) << "the picture does not settle with a uniform bitmap";
    writeShot("filter-picture-before.png");
    const auto before = still;

    typeInto(42, "40");   // Filter Order
    EXPECT_TRUE(waitFor([&] { return differing(before, grab()) > 200; }, 6.0)) << "Filter Order 40 left the picture as it was";
    ASSERT_TRUE(settles());
    const auto order40 = still;

    dropOnLeft(uniform("grey60.png", 0.6));
    EXPECT_TRUE(waitFor([&] { return differing(order40, grab()) > 200; }, 8.0)) << "another bitmap left the picture as it was";
    ASSERT_TRUE(settles());
    // The picture as the test left it, for the eye: build/tests/editor/filter-picture.png.
    writeShot("filter-picture.png");
}

}  // namespace
}  // namespace tsv::editor
