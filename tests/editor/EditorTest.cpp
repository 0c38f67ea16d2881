// The editor window's wiring: loop drags to the loop parameters, menu actions to
// bitmap operations, sliders to parameters, the plug-in's values back to the widgets
// without echo, imported values, file requests, and the parameter table.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <cmath>

#include "editor/FactoryPresetNames.h"
#include "editor/ParameterTable.h"
#include "editor/ParameterToggle.h"
#include "editor/PopUpButton.h"
#include "editor/TessivarEditor.h"
#include "editor/ToolTipView.h"
#include "editor/VXBarControl.h"
#include "editor/VXBitmapLooper.h"
#include "editor/ValueEntryField.h"
#include "engine/EffectTessivar.h"
#include "platform/bundle/BundleRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/ColorView.h"
#include "platform/ui/FileChooser.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"
#include "presets/PresetManager.h"
#include "tests/support/FakeClock.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/ScratchFolder.h"

namespace tsv::editor {
namespace {

using ui::Event;
using ui::EventType;
using ui::Point;

// Holds a whole editor in a window that no screen shows, driven by a clock that moves when a test
// moves it. Input goes in through the window, and the results are read from the recording host,
// the prompt's list and the widgets. Members are built in the order they are declared, so whatever
// the editor and the chooser are given stands before them; moving the editor up would hand it
// objects that are not yet constructed.
class EditorFixture : public ::testing::Test {
protected:
    EditorFixture()
        : window(ui::Size{TessivarEditor::kWidth, TessivarEditor::kHeight}, clock),
          // The prompt stands in for the dialog: it answers with the next path given.
          chooser([this](const ui::FileChooser::Request& r, ui::FileChooser::Completion done) {
              // The request is recorded before the answer is given, so a prompt that is then
              // cancelled still counts. nextPath is not used up by an answer: it serves each later
              // prompt until a test changes it, and while it is empty the prompt reports a
              // cancelled dialog.
              prompted.push_back(r);
              done(nextPath);
          }, "/nonexistent/dialog"),
          editor(window, host, chooser, [this] { ++aboutShown; }) {}

    // Sends an event through the window, so it takes the usual way to the view under the point.
    // Modifier flags and click count keep the event's defaults; tests that need Shift, Ctrl or a
    // double click build their own Event.
    void send(EventType type, Point p) {
        Event e;
        e.type = type;
        e.locationInWindow = p;
        window.sendEvent(e);
    }
    // A point of a looper in window coordinates.
    Point inLooper(int channel, double x, double y) const {
        return editor.looper(channel)->convertPointToView(Point{x, y}, nullptr);
    }
    // Opens the looper's context menu with a right press and looks an item up in one of its
    // submenus. The item belongs to the open menu, so it has to be used before that menu closes.
    // The check is an EXPECT because gtest's ASSERT macros return without a value and cannot stand
    // in a function that returns one.
    ui::MenuItem* menuItem(int channel, const char* submenu, const char* title) {
        send(EventType::RightMouseDown, inLooper(channel, 200, 200));
        EXPECT_NE(window.contextMenu(), nullptr);
        return window.contextMenu()->itemWithTitle(submenu)->submenu()->itemWithTitle(title);
    }

    test::FakeClock clock;
    ui::Window window;
    test::RecordingHost host;
    std::vector<ui::FileChooser::Request> prompted;
    // Starts empty, so a test that forgets to set a path gets a cancelled dialog instead of a
    // request.
    std::optional<std::string> nextPath;
    ui::FileChooser chooser;
    int aboutShown = 0;
    // Declared last and therefore destroyed first, while the window, the host and the chooser it
    // was given still exist.
    TessivarEditor editor;
};

// Runs the same drag on both channels. The left handle reaches 3 points to each side of the edge
// at 76.8, so the press at 77 takes the edge and not the body. The new start is 64 / 256 = 0.25,
// which stays left of the end at 0.4, so the two edges do not swap.
TEST_F(EditorFixture, DraggingLoopEdgesWritesTheChannelsLoopParameters) {
    for (int ch = 0; ch < 2; ++ch) {
        host.writes.clear();
        // The looper is 256 wide: start 0.3 is x 76.8; drag the left edge to x 64.
        send(EventType::LeftMouseDown, inLooper(ch, 77, 10));
        send(EventType::LeftMouseDragged, inLooper(ch, 64, 10));
        send(EventType::LeftMouseUp, inLooper(ch, 64, 10));
        ASSERT_FALSE(host.writes.empty());
        const auto start = TessivarEditor::kLoopStart[ch];
        const auto offset = TessivarEditor::kLoopOffset[ch];
        EXPECT_EQ(host.writes[0].index, start);
        EXPECT_FLOAT_EQ(host.writes[0].value, 0.25f);
        EXPECT_EQ(host.writes[1].index, offset);
        EXPECT_FLOAT_EQ(host.writes[1].value, 0.0f);
        // The drag and the release may both report, so the number of writes is left open. What
        // matters is that the loop end is not among them: an edge that has not crossed the other
        // reports itself and the offset.
        for (const auto& w : host.writes) EXPECT_TRUE(w.index == start || w.index == offset) << w.index;
    }
}

TEST_F(EditorFixture, LoopValuesOutsideTheRangeAreWrittenClamped) {
    // Move the whole region far to the right: the view keeps its values, the
    // parameters get them within [0, 1].
    send(EventType::LeftMouseDown, inLooper(1, 90, 10));
    // The press at 90 lies in the body, between the handles around 76.8 and 102.4, so the whole
    // region moves. 300 points are 300 / 256 = 1.17 of the width, which takes the start to about
    // 1.47 and the end to about 1.57 in the view; both must arrive at the host as 1.
    send(EventType::LeftMouseDragged, inLooper(1, 390, 10));
    EXPECT_GT(editor.looper(1)->loopEnd(), 1.0f);
    // -1 lies outside the range that may be written, so if no write for one of the two parameters
    // comes, the checks below fail instead of passing on a leftover value.
    float lastStart = -1, lastEnd = -1;
    for (const auto& w : host.writes) {
        // 34 and 35 are the loop start and end of channel 1. The loop keeps the last write of
        // each, since a drag may write a parameter more than once on its way.
        if (w.index == 34) lastStart = w.value;
        if (w.index == 35) lastEnd = w.value;
    }
    EXPECT_FLOAT_EQ(lastEnd, 1.0f);
    EXPECT_GT(lastStart, 0.9f);
    EXPECT_LE(lastStart, 1.0f);
}

// Parameters 29 to 32 are the start, end, offset and index of the first looper, and 35 is the end
// of the second. The index can also come through scanPositionChanged, which names the channel and
// not a parameter.
TEST_F(EditorFixture, PluginValuesReachTheWidgetsWithoutEcho) {
    editor.parameterChanged(29, 0.1f);
    editor.parameterChanged(30, 0.6f);
    editor.parameterChanged(31, 0.5f);
    editor.parameterChanged(32, 0.25f);
    editor.parameterChanged(35, 0.9f);
    editor.parameterChanged(2, 1.5f);
    editor.scanPositionChanged(1, 0.75f);
    EXPECT_FLOAT_EQ(editor.looper(0)->loopStart(), 0.1f);
    EXPECT_FLOAT_EQ(editor.looper(0)->loopEnd(), 0.6f);
    EXPECT_FLOAT_EQ(editor.looper(0)->loopOffset(), 0.5f);
    EXPECT_FLOAT_EQ(editor.looper(0)->loopIndex(), 0.25f);
    EXPECT_FLOAT_EQ(editor.looper(1)->loopEnd(), 0.9f);
    EXPECT_FLOAT_EQ(editor.looper(1)->loopIndex(), 0.75f);
    EXPECT_FLOAT_EQ(editor.slider(2)->floatValue(), 1.5f);
    EXPECT_EQ(editor.valueLabel(2)->text(), "1.5 s");
    // The values came from the plug-in's side, so sending them on to the host would make a loop
    // between the two. This holds because the widgets' setters report nothing; only user input
    // does.
    EXPECT_TRUE(host.writes.empty());
}

// Walks the whole table and checks that the kind of an entry decides its control: a bar for
// continuous and whole numbers, a toggle, a pop-up for choices, and nothing for hidden ones. A new
// table entry is covered without a change here, unless it belongs to a looper.
TEST_F(EditorFixture, EveryParameterThatShapesTheSoundHasAControlOfItsKind) {
    int sliders = 0;
    for (int i = 0; i < ParameterTable::kCount; ++i) {
        const vx::ParameterEntry* entry = ParameterTable::entry(i);
        // These eight parameters are edited by dragging in the loopers. They are continuous or
        // whole numbers by kind, but a bar of their own must not exist, so they leave the switch
        // early and are not counted as sliders.
        const bool inLooper = (i >= 29 && i <= 32) || (i >= 34 && i <= 37);
        ui::Control* c = editor.control(i);
        switch (entry->kind) {
        case vx::ParameterKind::Continuous:
        case vx::ParameterKind::Integer: {
            if (inLooper) {
                EXPECT_EQ(c, nullptr) << i;
                break;
            }
            VXBarControl* bar = editor.slider(i);
            ASSERT_NE(bar, nullptr) << i;
            EXPECT_EQ(bar->tag(), i);
            EXPECT_FLOAT_EQ(static_cast<float>(bar->minValue()), entry->min);
            EXPECT_FLOAT_EQ(static_cast<float>(bar->maxValue()), entry->max);
            EXPECT_EQ(bar->isIntegral(), entry->kind == vx::ParameterKind::Integer) << i;
            ++sliders;
            break;
        }
        case vx::ParameterKind::Toggle: EXPECT_NE(dynamic_cast<ParameterToggle*>(c), nullptr) << i; break;
        case vx::ParameterKind::Choice: EXPECT_NE(dynamic_cast<PopUpButton*>(c), nullptr) << i; break;
        case vx::ParameterKind::Hidden: EXPECT_EQ(c, nullptr) << entry->name; break;
        }
        if (c) {
            // The tag is the parameter's index. It ties a control to its parameter, so a wrong tag
            // would make a control write to some other one.
            EXPECT_EQ(c->tag(), i);
        }
    }
    // Comparing the counts catches a bar in the editor's list that the loop did not meet, such as
    // a second bar for the same parameter.
    EXPECT_EQ(static_cast<std::size_t>(sliders), editor.sliders().size());
    // The parameters no processing reads are not offered.
    for (int i : {19, 24, 28, 31, 33, 36, 38, 39, 47, 48, 51, 52, 53, 54}) EXPECT_EQ(editor.control(i), nullptr) << i;
    // Reverse, Sync Scan and Sync Delay are toggles, Filter Src L/R choices, Filter Order whole numbers.
    for (int i : {4, 5, 49, 50}) EXPECT_NE(dynamic_cast<ParameterToggle*>(editor.control(i)), nullptr) << i;
    for (int i : {40, 41}) EXPECT_NE(dynamic_cast<PopUpButton*>(editor.control(i)), nullptr) << i;
    ASSERT_NE(editor.slider(42), nullptr);
    EXPECT_TRUE(editor.slider(42)->isIntegral());
}

// Compares the freshly built editor with the default values, before any plug-in value has arrived.
// Filling the widgets while the editor is built must not write to the host, which could otherwise
// lose the sound it already has when the window opens.
TEST_F(EditorFixture, ControlsStartAtTheDefaultSound) {
    EXPECT_FLOAT_EQ(editor.slider(2)->floatValue(), 0.25f);     // Delay L
    EXPECT_FLOAT_EQ(editor.slider(46)->floatValue(), 1.0f);     // Out
    EXPECT_FLOAT_EQ(editor.slider(42)->floatValue(), 15.0f);    // Filter Order
    EXPECT_FLOAT_EQ(editor.slider(17)->floatValue(), 50.0f);    // Ratio L
    EXPECT_EQ(editor.valueLabel(45)->text(), "50 %");           // Mix
    EXPECT_FLOAT_EQ(editor.looper(0)->loopStart(), 0.3f);
    EXPECT_TRUE(host.writes.empty());
}

TEST_F(EditorFixture, MovingASliderWritesItsParameterAndShowsTheValue) {
    VXBarControl* bar = editor.slider(16);   // Threshold L, -60 ... 0 dB, at 0
    window.renderImage();
    const ui::Rect f = bar->frame();
    const double x = f.minX() + f.width() * 0.5, y = f.minY() + 8;
    send(EventType::LeftMouseDown, Point{x, y});
    // The value follows the distance of the drag and not the pointer's place on the bar. 50 points
    // to the left are a quarter of the range, 60 dB / 4 = 15 dB, so the value goes from 0 to -15
    // dB although the press was in the middle of the bar.
    send(EventType::LeftMouseDragged, Point{x - 50, y});   // a quarter of the drag span
    // Moves the clock on and delivers the periodic events by hand, since no real time passes here.
    // The whole gesture must come to one write: neither the press nor the release may add another.
    clock.t += 0.06;
    window.deliverPeriodicEvents();
    send(EventType::LeftMouseUp, Point{x - 50, y});
    ASSERT_EQ(host.writes.size(), 1u);
    EXPECT_EQ(host.writes[0].index, 16);
    EXPECT_NEAR(host.writes[0].value, -15.0f, 1e-3);
    EXPECT_EQ(editor.valueLabel(16)->text(), "-15.0 dB");
}

// A musician's way with Delay L on the bar of the layout: a click leaves it alone, a
// short drag moves it a little, and short times are reached by dragging.
TEST_F(EditorFixture, TimeBarsMoveWithTheDragAndReachShortTimes) {
    VXBarControl* bar = editor.slider(vx::kDelayL);
    window.renderImage();
    const ui::Rect f = bar->frame();
    const double y = f.minY() + 8;
    // Presses at one point, visits the given points with 0.06 s and a round of periodic events
    // after each, and releases at the last of them. An empty list makes it a plain click.
    auto drag = [&](double from, const std::vector<double>& to, unsigned modifiers) {
        Event e;
        e.modifierFlags = modifiers;
        e.type = EventType::LeftMouseDown;
        e.locationInWindow = Point{from, y};
        window.sendEvent(e);
        for (double x : to) {
            e.type = EventType::LeftMouseDragged;
            e.locationInWindow = Point{x, y};
            window.sendEvent(e);
            clock.t += 0.06;
            window.deliverPeriodicEvents();
        }
        e.type = EventType::LeftMouseUp;
        window.sendEvent(e);
    };
    // Clicks near both ends and in the middle. If the bar jumped to the pointer, at least two of
    // the three would change the value from 0.25 s.
    for (double x : {f.minX() + 2, f.minX() + f.width() * 0.5, f.maxX() - 2}) {
        drag(x, {}, 0);
        EXPECT_TRUE(host.writes.empty()) << x;
        EXPECT_FLOAT_EQ(bar->floatValue(), 0.25f);
    }
    // The value is set back before each direction, so both drags start from 0.25 s. The bar covers
    // 0 to 4 s: spread evenly over 200 points, 20 points would move it by 0.4 s. The limit of 0.05
    // s therefore asks for a scale that is finer at short times.
    for (double dx : {20.0, -20.0}) {
        editor.parameterChanged(vx::kDelayL, 0.25f);
        drag(f.minX() + 50, {f.minX() + 50 + dx}, 0);
        ASSERT_FALSE(host.writes.empty());
        const float moved = host.writes.back().value - 0.25f;
        EXPECT_GT(std::fabs(moved), 0.0f) << dx;
        EXPECT_LT(std::fabs(moved), 0.05f) << dx;
        EXPECT_EQ(moved > 0.0f, dx > 0.0) << dx;
    }
    // From 0, point by point: what the value label shows on the way.
    auto sweep = [&](double points, unsigned modifiers) {
        // Starts at 0 and drags to the right one point at a time, far past the bar's own right
        // end, so the drag has to go on outside the bar. The set keeps each label text once, which
        // is why the counts below can be 0 or 1 and nothing else.
        editor.parameterChanged(vx::kDelayL, 0.0f);
        std::set<std::string> shown;
        std::vector<double> path;
        for (double d = 1; d <= points; d += 1) path.push_back(f.minX() + d);
        Event e;
        e.modifierFlags = modifiers;
        e.type = EventType::LeftMouseDown;
        e.locationInWindow = Point{f.minX(), y};
        window.sendEvent(e);
        for (double x : path) {
            e.type = EventType::LeftMouseDragged;
            e.locationInWindow = Point{x, y};
            window.sendEvent(e);
            clock.t += 0.02;
            window.deliverPeriodicEvents();
            shown.insert(editor.valueLabel(vx::kDelayL)->text());
        }
        e.type = EventType::LeftMouseUp;
        window.sendEvent(e);
        return shown;
    };
    // With Shift held, the steps must be small enough that none of these three texts is jumped
    // over on the way up. A coarser step could go from 36 ms to 38 ms and the set would lack 37
    // ms.
    const std::set<std::string> fine = sweep(4000, ui::ShiftKeyMask);
    for (const char* text : {"5 ms", "37 ms", "375 ms"}) EXPECT_EQ(fine.count(text), 1u) << text;
    // Without Shift, 700 points must be enough to come from 0 to the top of the range, and the
    // value then rests at 4 s.
    const std::set<std::string> plain = sweep(700, 0);
    EXPECT_EQ(plain.count("4 s"), 1u);
    EXPECT_FLOAT_EQ(bar->floatValue(), 4.0f);

    // Typed, a short time shows as typed.
    editor.beginEntry(vx::kDelayL);
    ASSERT_NE(editor.entryField(), nullptr);
    for (char c : std::string("7.1 ms\r")) {
        Event k;
        k.type = EventType::KeyDown;
        // Printable ASCII characters have their own code as X11 key symbol, while Return has
        // 0xff0d, so the carriage return at the end of the text needs the translation.
        k.keySymbol = c == '\r' ? 0xff0d : static_cast<unsigned char>(c);
        k.characters = std::string(1, c);
        window.sendEvent(k);
    }
    EXPECT_EQ(editor.entryField(), nullptr);
    EXPECT_EQ(editor.valueLabel(vx::kDelayL)->text(), "7.1 ms");
}

// The codes come in three groups: generators from 0, effects from 50 and geometry from 100. They
// are part of what the host receives, so changing a number here means changing it on the receiving
// side too.
TEST_F(EditorFixture, MenuActionsBecomeOperationsOfTheMenusChannel) {
    struct Case {
        const char* submenu;
        const char* title;
        int code;
    } cases[] = {
        {"Generator", "Mandelbrot", 0},      {"Generator", "Mandelbrot 2", 1},
        {"Generator", "Random", 2},          {"Effects", "Difference", 50},
        {"Effects", "Abs Difference", 51},   {"Effects", "Normalize", 52},
        {"Effects", "Normalize (columns)", 53}, {"Effects", "Invert", 54},
        {"Geometry", "Flip Vertical", 100},  {"Geometry", "Flip Horizontal", 101},
        {"Geometry", "Rotate 90", 102},
    };
    for (int ch = 0; ch < 2; ++ch) {
        for (const Case& c : cases) {
            host.requests.clear();
            window.performMenuItem(menuItem(ch, c.submenu, c.title));
            // Comparing the whole list shows that a menu choice sends exactly one request. Its
            // text is the channel followed by the code, so Invert on the second looper reads "op 1
            // 54".
            EXPECT_EQ(host.requests, (std::vector<std::string>{"op " + std::to_string(ch) + " " + std::to_string(c.code)}))
                << c.title;
        }
    }
}

// Each path is set before the menu item is performed, since the prompt answers at once. The second
// path holds a space to show that it travels as it is, without quoting or cutting.
TEST_F(EditorFixture, OpenAndSaveAskForAPathAndSendTheRequest) {
    nextPath = "/data/left.png";
    window.performMenuItem(menuItem(0, "File", "Open"));
    nextPath = "/data/right out.png";
    window.performMenuItem(menuItem(1, "File", "Save As"));
    nextPath = std::nullopt;   // cancelled: nothing is sent
    window.performMenuItem(menuItem(1, "File", "Open"));
    EXPECT_EQ(host.requests, (std::vector<std::string>{"load 0 /data/left.png", "save 1 /data/right out.png"}));
    // The cancelled prompt is counted as well: the third request to the chooser was made, and it
    // is the missing answer that kept a third request from the host.
    ASSERT_EQ(prompted.size(), 3u);
    EXPECT_EQ(prompted[0].mode, ui::FileChooser::Mode::Open);
    EXPECT_EQ(prompted[0].filterPattern, "*.png");
    EXPECT_EQ(prompted[1].mode, ui::FileChooser::Mode::Save);
}

// The items hang in submenus such as FxMenu, whose titles carry no channel. The number stands in
// the title of the menu above them, BitmapMenu0 or BitmapMenu1, so it has to be found by going up
// from the item.
TEST_F(EditorFixture, ChannelOfAMenuItemComesFromTheMenuTitle) {
    EXPECT_EQ(TessivarEditor::channelOfMenuItem(menuItem(0, "Effects", "Invert")), 0);
    EXPECT_EQ(TessivarEditor::channelOfMenuItem(menuItem(1, "Effects", "Invert")), 1);
    ui::Menu other("SomeMenu");
    EXPECT_EQ(TessivarEditor::channelOfMenuItem(other.addItemWithTitle("x", "", "")), std::nullopt);
    // Saving is a menu action but no bitmap operation, and -1 marks that. It cannot be confused
    // with a real code, since those start at 0.
    EXPECT_EQ(TessivarEditor::operationCodeFor("_saveAs:"), -1);
}

TEST_F(EditorFixture, ButtonsExportAndImportBanksAndOpenTheAboutWindow) {
    // Looks among the direct subviews of the content for a button with this title and clicks 5
    // points inside its lower left corner. The return leaves after the first match, so the failure
    // below is reached when no button has the title.
    auto click = [&](const char* title) {
        for (const auto& v : window.contentView()->subviews()) {
            auto* b = dynamic_cast<ui::Button*>(v.get());
            if (b == nullptr || b->title() != title) continue;
            const Point c{b->frame().minX() + 5, b->frame().minY() + 5};
            send(EventType::LeftMouseDown, c);
            send(EventType::LeftMouseUp, c);
            return;
        }
        ADD_FAILURE() << "no button " << title;
    };
    nextPath = "/banks/out.xml";
    click("Export Bank...");
    nextPath = "/banks/in.xml";
    click("Import Bank...");
    click("About");
    EXPECT_EQ(host.requests, (std::vector<std::string>{"export /banks/out.xml", "import /banks/in.xml"}));
    EXPECT_EQ(aboutShown, 1);
}

// Imported values go the other way from parameterChanged: the host does not know them yet, so each
// is written as well as shown. The maxima serve as test values because they are in range and reach
// the host unchanged, in the order of the table and with the hidden parameters included.
TEST_F(EditorFixture, ImportedValuesAreWrittenToEveryParameterAndShown) {
    std::vector<float> values(ParameterTable::kCount);
    for (int i = 0; i < ParameterTable::kCount; ++i) values[static_cast<std::size_t>(i)] = ParameterTable::entry(i)->max;
    editor.parameterValuesImported(values);
    ASSERT_EQ(host.writes.size(), values.size());
    for (int i = 0; i < ParameterTable::kCount; ++i) {
        EXPECT_EQ(host.writes[static_cast<std::size_t>(i)].index, i);
        EXPECT_FLOAT_EQ(host.writes[static_cast<std::size_t>(i)].value, ParameterTable::entry(i)->max);
    }
    EXPECT_FLOAT_EQ(editor.slider(17)->floatValue(), 1000.0f);
    EXPECT_FLOAT_EQ(editor.looper(0)->loopEnd(), 1.0f);
}

// Values that no port may hold (a hostile or broken tsv:parameterValues) reach the host
// within each parameter's range, whole where the kind is, and not-a-number as the default.
TEST_F(EditorFixture, ImportedValuesOutsideAnyRangeAreWrittenWithinIt) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float value;
    };
    const Case cases[] = {{"NaN", nan}, {"+inf", inf}, {"-inf", -inf}, {"+1e30", 1e30f}, {"-1e30", -1e30f}, {"1e9", 1e9f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.writes.clear();
        // Gives all parameters the same bad value at once. The count that follows shows that a bad
        // value is replaced and not skipped, so the host still gets one write for each parameter.
        editor.parameterValuesImported(std::vector<float>(ParameterTable::kCount, c.value));
        ASSERT_EQ(host.writes.size(), static_cast<std::size_t>(ParameterTable::kCount));
        for (const auto& w : host.writes) {
            const vx::ParameterEntry* e = ParameterTable::entry(w.index);
            ASSERT_NE(e, nullptr);
            // Both comparisons are false for not-a-number, so a NaN that slipped through would
            // fail here too.
            EXPECT_GE(w.value, e->min) << e->name;
            EXPECT_LE(w.value, e->max) << e->name;
            // A value that is not a number turns into the default, and the others into the end of
            // the range on their side. The end itself goes through clamp as well, because clamp
            // also rounds the kinds that hold whole numbers.
            const float expected = std::isnan(c.value) ? ParameterTable::defaultValue(w.index)
                                   : ParameterTable::clamp(w.index, c.value > 0 ? e->max : e->min);
            EXPECT_EQ(w.value, expected) << e->name;
            if (e->kind == vx::ParameterKind::Toggle || e->kind == vx::ParameterKind::Choice || e->kind == vx::ParameterKind::Integer) {
                EXPECT_EQ(w.value, std::floor(w.value)) << e->name;
            }
        }
    }
}

TEST_F(EditorFixture, BitmapsAndMessagesAreShown) {
    editor.bitmapChanged(1, ui::Image::create(256, 256));
    EXPECT_NE(editor.looper(1)->image(), nullptr);
    EXPECT_EQ(editor.looper(0)->image(), nullptr);
    editor.showMessage("Bank exported.");
    EXPECT_EQ(editor.messageLabel()->text(), "Bank exported.");
}

// Dark pixels of a frame: the text, frames and bars drawn on the light background.
int darkPixels(const ui::Image& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t p = image.pixel(x, y);
            // Weighs red, green and blue 3 : 6 : 1 and divides by 10. White gives 255 and mid-grey
            // 128, both above the limit of 96, while pure red gives 255 * 3 / 10 = 76 and counts
            // as dark.
            const int luma = static_cast<int>(((p >> 16) & 0xFF) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF)) / 10;
            dark += luma < 96 ? 1 : 0;
        }
    return dark;
}

// A message or name that is no UTF-8 (a Latin-1 path, a cut character, stray bytes)
// is drawn with U+FFFD where the bytes are, and the rest of the frame is drawn too.
TEST_F(EditorFixture, TextThatIsNoUtf8LeavesTheFrameWhole) {
    // The same message in valid text gives the number to compare with. The check after it makes
    // sure that this frame was really drawn, because nine tenths of nearly nothing would prove
    // nothing.
    editor.showMessage("Bitmap L: cannot load /tmp/echo.png");
    const int whole = darkPixels(*window.renderImage());
    ASSERT_GT(whole, 10000);
    // The first literal is split after \xE9 because a hex escape takes in all hex digits that
    // follow, and the c of "cho" is one. Joined together, it would be another and too large
    // number.
    const std::string hostile[] = {
        "Bitmap L: cannot load /tmp/\xE9" "cho.png",       // Latin-1
        "Bitmap L: cannot load /tmp/\xE6\xBC",             // a character cut short
        "Bitmap L: cannot load /tmp/\x80\xBF\xC0\xAF.png", // stray and overlong bytes
    };
    for (const std::string& text : hostile) {
        SCOPED_TRACE(text);
        editor.showMessage(text);
        // The replacement characters change the count a little, so a tenth may be missing. Cairo
        // stops drawing on a context once it has been given text that is not UTF-8, so raw bytes
        // would cost everything drawn after the message, far more than a tenth.
        EXPECT_GT(darkPixels(*window.renderImage()), whole * 9 / 10);
    }
}

TEST_F(EditorFixture, TypedEntryWritesTheValueClampsOutOfRangeAndKeepsGarbageOpen) {
    struct Case {
        int index;
        const char* typed;
        bool closes;
        std::optional<float> written;
        const char* message;   // part of the message line, or ""
    } cases[] = {
        {2, "1.5", true, 1.5f, ""},
        {2, "250 ms", true, 0.25f, ""},
        {2, "5", true, 4.0f, "outside"},
        {2, "7.1 ms", true, 0.0071f, ""},
        {45, "25%", true, 0.25f, ""},
        {2, "375", false, std::nullopt, "375 ms"},   // a forgotten unit is not clamped to 4 s
        {16, "-70 dB", true, -60.0f, "outside"},
        {42, "40.4", true, 40.0f, ""},
        // Notes set a delay to their seconds at 120 BPM, the time Sync Delay reads.
        {2, "1/8d", true, 0.375f, ""},
        {3, "1/16t", true, 0.5f / 6.0f, ""},
        {2, "1/4", true, 0.5f, ""},
        {16, "1/4", false, std::nullopt, "unknown unit"},
        {3, "fast", false, std::nullopt, "not a value"},
        {3, "1 dB", false, std::nullopt, "unknown unit"},
    };
    // Notes are turned into seconds at 120 BPM, where a quarter lasts 0.5 s. A dotted eighth is
    // 0.25 * 1.5 = 0.375 s, and a sixteenth triplet 0.125 * 2 / 3 = 0.5 / 6 s. A number out of
    // range is clamped with a message, while 375 for a delay is refused, as it was most likely
    // meant in ms.
    for (const Case& c : cases) {
        host.writes.clear();
        host.requests.clear();
        editor.beginEntry(c.index);
        ASSERT_NE(editor.entryField(), nullptr);
        EXPECT_EQ(window.firstResponder(), editor.entryField());
        auto key = [&](unsigned symbol, std::string text) {
            Event e;
            e.type = EventType::KeyDown;
            e.keySymbol = symbol;
            e.characters = std::move(text);
            window.sendEvent(e);
        };
        // The field opens with the current value in it, and the characters are sent as a user
        // would type them. The first one must replace that text; appended to "250 ms" it would
        // make something that cannot be read as the value.
        for (const char* t = c.typed; *t; ++t) key(static_cast<unsigned char>(*t), std::string(1, *t));
        key(0xff0d, "\r");
        EXPECT_EQ(editor.entryField() == nullptr, c.closes) << c.typed;
        if (c.written) {
            ASSERT_EQ(host.writes.size(), 1u) << c.typed;
            EXPECT_EQ(host.writes[0].index, c.index);
            EXPECT_FLOAT_EQ(host.writes[0].value, *c.written) << c.typed;
            // The single write is framed by begin and end, so the host can take it as one complete
            // gesture.
            EXPECT_EQ(host.requests, (std::vector<std::string>{"begin " + std::to_string(c.index), "end " + std::to_string(c.index)}));
            EXPECT_FLOAT_EQ(editor.control(c.index)->floatValue(), *c.written);
            EXPECT_EQ(window.firstResponder(), editor.control(c.index));   // the focus goes back to the control
        } else {
            // Refused text writes nothing and keeps the field open for a correction. Escape then
            // has to close it, or the next round would begin with the old field still there.
            EXPECT_TRUE(host.writes.empty()) << c.typed;
            key(0xff1b, "");   // Escape closes without a change
            EXPECT_EQ(editor.entryField(), nullptr);
            EXPECT_TRUE(host.writes.empty());
        }
        // In the refused cases the message is read after Escape, so closing the field must leave
        // it standing. An empty expected text is found in whatever the line holds, so those rows
        // do not check the message.
        EXPECT_NE(editor.messageLabel()->text().find(c.message), std::string::npos) << editor.messageLabel()->text();
    }
}

// With Sync Delay on the delays read as the notes they play at the plug-in's tempo,
// and the entry field takes that text back; off, or without a usable tempo, as times.
TEST_F(EditorFixture, SyncedDelaysShowTheirNotesAtTheTempo) {
    // The value column is narrow: it shows the note's short form (with its length where
    // there is room); the entry field shows the whole text and takes it back.
    struct Case {
        float sync;
        double tempo;
        float delay;
        const char* label;   // how the label starts
        const char* whole;
    } cases[] = {
        {1.0f, 90.0, 0.375f, "1/8d", "1/8 dotted \u00b7 0.500 s"},
        {1.0f, 140.0, 0.5f, "1/4", "1/4 \u00b7 0.429 s"},
        {1.0f, 120.0, 0.02f, "1/64t", "1/64 triplet \u00b7 0.021 s"},
        {1.0f, 60.0, 0.375f, "1/8d", "1/8 dotted \u00b7 0.750 s"},
        {1.0f, 0.0, 0.375f, "375 ms", "375 ms"},
        {0.0f, 90.0, 0.375f, "375 ms", "375 ms"},
    };
    // A delay is stored as its seconds at 120 BPM and plays at the real tempo: 0.375 s is a dotted
    // eighth and lasts 0.375 * 120 / 90 = 0.5 s at 90 BPM. A value beside a note shows the nearest
    // one, as 0.02 s does with 1/64 triplet, 0.0208 s. Tempo 0 means that none is known.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.whole);
        editor.setTempo(c.tempo);
        editor.parameterChanged(vx::kDelayL, c.delay);
        // Switched last, after tempo and delay, so the delay's label has to be renewed when
        // another parameter, Sync Delay, changes. Each round sets all three values because the
        // editor keeps those of the round before.
        editor.parameterChanged(vx::kSyncDelay, c.sync);
        const std::string label = editor.valueLabel(vx::kDelayL)->text();
        EXPECT_EQ(label.substr(0, std::string(c.label).size()), c.label) << label;
        if (c.sync == 0.0f || c.tempo == 0.0) {
            EXPECT_EQ(label, c.whole);
        }
        editor.beginEntry(vx::kDelayL);
        ASSERT_NE(editor.entryField(), nullptr);
        EXPECT_EQ(editor.entryField()->text(), c.whole);
        // Checks the way back as text and not as number. The delay of 0.02 s may return as the
        // exact length of its note, but it must then show the same words again; otherwise opening
        // the field and pressing Return would change the display.
        const std::optional<float> typedBack =
            ParameterTable::parse(vx::kDelayL, editor.entryField()->text(), editor.valueContext());
        ASSERT_TRUE(typedBack);
        EXPECT_EQ(ParameterTable::displayText(vx::kDelayL, *typedBack, editor.valueContext()), c.whole);
    }
}

TEST_F(EditorFixture, DoubleClickOnASliderOpensTheEntryAndCtrlClickResetsToTheDefault) {
    VXBarControl* bar = editor.slider(3);   // Delay R, default 0.25 s
    window.renderImage();
    const Point p{bar->frame().minX() + 3 + (bar->frame().width() - 6) * 0.75, bar->frame().minY() + 8};
    Event e;
    e.type = EventType::LeftMouseDown;
    e.locationInWindow = p;
    e.modifierFlags = ui::ControlKeyMask;
    // Moves the value away from its default first, so that the reset has something to change. The
    // press lies at three quarters of the bar, where a jump to the pointer would not give 0.25 s
    // either.
    editor.parameterChanged(3, 2.0f);
    window.sendEvent(e);
    e.type = EventType::LeftMouseUp;
    window.sendEvent(e);
    ASSERT_EQ(host.writes.size(), 1u);
    EXPECT_FLOAT_EQ(host.writes[0].value, 0.25f);
    EXPECT_EQ(host.requests, (std::vector<std::string>{"begin 3", "end 3"}));
    EXPECT_EQ(editor.valueLabel(3)->text(), "250 ms");
    e.modifierFlags = 0;
    e.type = EventType::LeftMouseDown;
    window.sendEvent(e);
    e.type = EventType::LeftMouseUp;
    window.sendEvent(e);
    e.type = EventType::LeftMouseDown;
    // The second press carries click count 2, and the field must open on it without waiting for a
    // release. The click before it, now without Ctrl, must leave both the value and the last write
    // as they were.
    e.clickCount = 2;
    window.sendEvent(e);
    ASSERT_NE(editor.entryField(), nullptr);
    EXPECT_EQ(editor.entryField()->text(), "250 ms");   // the value from before the double click
    EXPECT_FLOAT_EQ(host.writes.back().value, 0.25f);
}

// A double click anywhere on a bar only asks for the typed value: the host hears of no
// value on the way (a first click that wrote a jump made the delay glide there and back).
TEST_F(EditorFixture, ADoubleClickOnABarWritesNothingBeforeTheEntryOpens) {
    window.renderImage();
    for (const int index : {2, 6, 17}) {
        // Tries both ends and the middle of three bars. A bar that jumped to the pointer might by
        // chance hold the right value at one of these places, but not at all three.
        for (const double at : {0.05, 0.5, 0.95}) {
            SCOPED_TRACE(std::to_string(index) + " at " + std::to_string(at));
            host.writes.clear();
            VXBarControl* bar = editor.slider(index);
            ASSERT_NE(bar, nullptr);
            const std::string before = editor.valueLabel(index)->text();
            const Point p{bar->frame().minX() + bar->frame().width() * at, bar->frame().minY() + 8};
            Event e;
            e.locationInWindow = p;
            for (int count : {1, 2}) {
                e.clickCount = count;
                e.type = EventType::LeftMouseDown;
                window.sendEvent(e);
                // The release belongs to the first click alone. The second press opens the entry
                // field, and the checks follow while the button is still down.
                if (count == 1) {
                    e.type = EventType::LeftMouseUp;
                    window.sendEvent(e);
                }
            }
            // Looks at this bar's parameter, so the message names the value if the first click
            // wrote one after all.
            for (const auto& w : host.writes) EXPECT_NE(w.index, index) << "wrote " << w.value;
            ASSERT_NE(editor.entryField(), nullptr);
            EXPECT_EQ(editor.entryField()->text(), before);
            Event escape;
            escape.type = EventType::KeyDown;
            escape.keySymbol = 0xff1b;
            window.sendEvent(escape);   // closes the entry without a change
            EXPECT_EQ(editor.entryField(), nullptr);
        }
    }
}

TEST_F(EditorFixture, WheelTogglesAndChoicesWriteTheirParametersInGestures) {
    window.renderImage();
    // The centre of a control in window coordinates. It takes the frame as it is, which fits
    // because the controls lie directly in the content view.
    auto centre = [&](int index) {
        const ui::Rect f = editor.control(index)->frame();
        return Point{f.minX() + f.width() * 0.5, f.minY() + f.height() * 0.5};
    };
    Event wheel;
    wheel.type = EventType::ScrollWheel;
    // One step of the wheel must change a whole-number parameter by one whole unit, here from 15
    // to 16.
    wheel.scrollingDeltaY = 1.0;
    wheel.locationInWindow = centre(42);   // Filter Order 15 -> 16
    window.sendEvent(wheel);
    send(EventType::LeftMouseDown, centre(50));   // Sync Scan on
    send(EventType::LeftMouseUp, centre(50));
    // Filter Src R from its menu: "Follow L".
    send(EventType::LeftMouseDown, centre(41));
    ASSERT_NE(window.contextMenu(), nullptr);
    ui::MenuItem* follow = window.contextMenu()->itemWithTitle("Follow L");
    ASSERT_NE(follow, nullptr);
    EXPECT_TRUE(window.contextMenu()->itemWithTitle("Bitmap R")->state());   // the current choice is checked
    window.performMenuItem(follow);
    ASSERT_EQ(host.writes.size(), 3u);
    EXPECT_EQ(host.writes[0].index, 42);
    EXPECT_FLOAT_EQ(host.writes[0].value, 16.0f);
    EXPECT_EQ(host.writes[1].index, 50);
    EXPECT_FLOAT_EQ(host.writes[1].value, 1.0f);
    EXPECT_EQ(host.writes[2].index, 41);
    EXPECT_FLOAT_EQ(host.writes[2].value, 2.0f);
    // Each of the three kinds of input makes a gesture of its own, closed before the next begins.
    // A missing end would leave the host believing that the control is still held.
    EXPECT_EQ(host.requests, (std::vector<std::string>{"begin 42", "end 42", "begin 50", "end 50", "begin 41", "end 41"}));
    // The button shows the new choice at once, although no value has come back from the plug-in's
    // side in this test.
    EXPECT_EQ(dynamic_cast<PopUpButton*>(editor.control(41))->title(), "Follow L");
    EXPECT_EQ(editor.valueLabel(42)->text(), "16");
}

TEST_F(EditorFixture, HoverShowsNameValueAndUnitAndTheLoopRegionsMeaning) {
    window.renderImage();
    const ui::Rect f = editor.slider(16)->frame();
    send(EventType::MouseMoved, Point{f.minX() + 10, f.minY() + 8});
    ASSERT_FALSE(editor.toolTip()->isHidden());
    // The first line has the form of ParameterTable::describe, the second is the parameter's note.
    // The check below keeps the note from being empty, since this comparison would also accept an
    // empty second line.
    EXPECT_EQ(editor.toolTip()->text(), "Threshold L: 0.0 dB\n" + ParameterTable::note(16));
    EXPECT_FALSE(ParameterTable::note(16).empty());
    send(EventType::MouseMoved, inLooper(1, 100, 100));
    EXPECT_EQ(editor.toolTip()->text(), TessivarEditor::kLoopRegionHelp);
    EXPECT_NE(std::string(TessivarEditor::kLoopRegionHelp).find("whole image width and wraps"), std::string::npos);
    send(EventType::MouseMoved, Point{TessivarEditor::kWidth * 0.5, 2});   // over nothing
    EXPECT_TRUE(editor.toolTip()->isHidden());
}

// Sixteen slots exist, but four names are given, so the menu must offer the unnamed slots too.
// Slots count from 0, both in the titles and in the requests, so program 1 is the second name.
TEST_F(EditorFixture, ProgramMenuSelectsStoresAndRenames) {
    editor.programNamesChanged({"Echo", "Sweep", "Dark", "Metal"});
    editor.programChanged(1);
    EXPECT_EQ(editor.programButton()->title(), "1: Sweep");
    window.renderImage();
    const ui::Rect f = editor.programButton()->frame();
    send(EventType::LeftMouseDown, Point{f.minX() + 10, f.minY() + 8});
    ui::Menu* menu = window.contextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->numberOfItems(), 18);   // 16 slots, rename, store
    EXPECT_EQ(menu->itemAtIndex(2)->title(), "2: Dark");
    EXPECT_TRUE(menu->itemAtIndex(1)->state());
    window.performMenuItem(menu->itemAtIndex(3));
    // The title changes with the choice itself; the test sends no programChanged(3). The rename
    // further down relies on this, as it has to name slot 3.
    EXPECT_EQ(editor.programButton()->title(), "3: Metal");

    send(EventType::LeftMouseDown, Point{f.minX() + 10, f.minY() + 8});
    ui::Menu* store = window.contextMenu()->itemWithTitle("Store Current Sound Into")->submenu();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->numberOfItems(), 16);
    // Storing into slot 7 must not make it the current one. The request "rename 3 Glass" at the
    // end shows that slot 3 is still selected.
    window.performMenuItem(store->itemAtIndex(7));

    send(EventType::LeftMouseDown, Point{f.minX() + 10, f.minY() + 8});
    window.performMenuItem(window.contextMenu()->itemWithTitle("Rename Current..."));
    ASSERT_NE(editor.entryField(), nullptr);
    for (char c : std::string("Glass")) {
        Event e;
        e.type = EventType::KeyDown;
        e.keySymbol = static_cast<unsigned char>(c);
        e.characters = std::string(1, c);
        window.sendEvent(e);
    }
    // This event carries no characters, so the field has to know Return by its key symbol.
    Event enter;
    enter.type = EventType::KeyDown;
    enter.keySymbol = 0xff0d;
    window.sendEvent(enter);
    EXPECT_EQ(host.requests, (std::vector<std::string>{"program 3", "store 7", "rename 3 Glass"}));
    EXPECT_EQ(editor.programButton()->title(), "3: Glass");
    EXPECT_TRUE(host.writes.empty());
}

// The names the menu offers are those of the bundle's factory bank, position by
// position (the plug-in loads a preset by its position there); choosing one asks for
// it and nothing else: no slot changes, no port is written by the editor itself.
TEST_F(EditorFixture, FactoryPresetsSubmenuListsTheBankAndRequestsOne) {
    const std::string bundle = TSV_LV2_BUNDLE_DIR;
    vx::PresetManager bank;
    std::ifstream file(bundle + "/factory.xml", std::ios::binary);
    ASSERT_TRUE(file) << "the bundle has no factory bank";
    bank.parse_text(std::string(std::istreambuf_iterator<char>(file), {}));
    // The order matters: parse_text reads the document, clear empties the banks that are already
    // there, and build_from_xml then makes them from the document. Bank 0 is therefore the one
    // from the file and not an earlier one.
    bank.clear();
    bank.build_from_xml();
    std::vector<std::string> inBank;
    for (const auto& preset : bank.banks.at(0)->presets) inBank.push_back(preset->name);
    ASSERT_EQ(inBank.size(), 16u);

    editor.setFactoryPresetNames(FactoryPresetNames::inBundle(bundle));
    editor.programChanged(4);
    const ui::Rect f = editor.programButton()->frame();
    window.renderImage();
    send(EventType::LeftMouseDown, Point{f.minX() + 10, f.minY() + 8});
    ASSERT_NE(window.contextMenu(), nullptr);
    ui::MenuItem* item = window.contextMenu()->itemWithTitle("Factory Presets");
    ASSERT_NE(item, nullptr);
    ui::Menu* presets = item->submenu();
    ASSERT_NE(presets, nullptr);
    std::vector<std::string> listed;
    for (int i = 0; i < presets->numberOfItems(); ++i) listed.push_back(presets->itemAtIndex(i)->title());
    // Compares the lists in order, not as sets. A request carries the position alone, so a menu in
    // another order would load a different preset than the one that was chosen.
    EXPECT_EQ(listed, inBank);

    window.performMenuItem(presets->itemAtIndex(9));
    EXPECT_EQ(host.requests, (std::vector<std::string>{"factory 9"}));
    EXPECT_TRUE(host.writes.empty());
    // A factory preset is a sound and not a slot: the current program stays 4. The message line
    // names the preset instead, so the user can see what was loaded.
    EXPECT_EQ(editor.currentProgram(), 4);
    EXPECT_NE(editor.messageLabel()->text().find(inBank[9]), std::string::npos);

    // A bundle without the factory bank: no such submenu.
    tsv::test::ScratchFolder empty;
    // An empty folder gives an empty list of names, which must remove the submenu that was there
    // before. The menu is opened anew because performing an item closed the last one.
    editor.setFactoryPresetNames(FactoryPresetNames::inBundle(empty.root().string()));
    send(EventType::LeftMouseDown, Point{f.minX() + 10, f.minY() + 8});
    ASSERT_NE(window.contextMenu(), nullptr);
    EXPECT_EQ(window.contextMenu()->itemWithTitle("Factory Presets"), nullptr);
    EXPECT_EQ(window.contextMenu()->numberOfItems(), 18);
}

TEST_F(EditorFixture, DroppedPngFilesLoadIntoTheBitmapUnderThePointer) {
    tsv::test::ScratchFolder dir;
    // Both files hold a single letter, so it is the name that makes the first one acceptable here;
    // whether the content can be read is not decided at the drop.
    const std::string png = dir.write("drop.png", "x");
    const std::string txt = dir.write("drop.txt", "x");
    // The text file comes first, so the drop has to look through the list for a PNG and must not
    // judge by the first entry. A drop that holds none is refused with a message that says what is
    // expected.
    EXPECT_TRUE(window.dropFiles(inLooper(1, 50, 50), {txt, png}));
    EXPECT_FALSE(window.dropFiles(inLooper(0, 50, 50), {txt}));
    EXPECT_NE(editor.messageLabel()->text().find("PNG"), std::string::npos);
    EXPECT_FALSE(window.dropFiles(Point{2, 2}, {png}));   // not over a bitmap
    EXPECT_EQ(host.requests, (std::vector<std::string>{"load 1 " + png}));
}

TEST_F(EditorFixture, AnOpeningMenuClosesTheTooltipAndEscapeClosesTheMenu) {
    send(EventType::MouseMoved, inLooper(0, 100, 100));
    ASSERT_FALSE(editor.toolTip()->isHidden());
    send(EventType::RightMouseDown, inLooper(0, 100, 100));
    ASSERT_NE(window.contextMenu(), nullptr);
    EXPECT_TRUE(editor.toolTip()->isHidden());
    // This event is used for both menus. Escape goes to the window while a menu is open and must
    // close that menu, whichever view it was opened from.
    Event escape;
    escape.type = EventType::KeyDown;
    escape.keySymbol = 0xff1b;
    window.sendEvent(escape);
    EXPECT_EQ(window.contextMenu(), nullptr);
    // The program menu, from a hovered button, the same way.
    const ui::Rect f = editor.programButton()->frame();
    send(EventType::MouseMoved, Point{f.minX() + 10, f.minY() + 8});
    ASSERT_FALSE(editor.toolTip()->isHidden());
    send(EventType::LeftMouseDown, Point{f.minX() + 10, f.minY() + 8});
    // The program menu opens on the press, and the release over the button must leave it open so
    // that an item can be picked with a second click.
    send(EventType::LeftMouseUp, Point{f.minX() + 10, f.minY() + 8});
    ASSERT_NE(window.contextMenu(), nullptr);
    EXPECT_TRUE(editor.toolTip()->isHidden());
    window.sendEvent(escape);
    EXPECT_EQ(window.contextMenu(), nullptr);
}

TEST_F(EditorFixture, BitmapMenuOffersTheDefaultImagesWithThumbnails) {
    editor.setDefaultImageFolder(std::string(TSV_SOURCE_DIR) + "/resources");
    send(EventType::RightMouseDown, inLooper(1, 200, 200));
    ASSERT_NE(window.contextMenu(), nullptr);
    // The looper's own submenus first, then the default images.
    EXPECT_EQ(window.contextMenu()->itemAtIndex(0)->title(), "File");
    ui::MenuItem* defaults = window.contextMenu()->itemWithTitle("Default Images");
    ASSERT_NE(defaults, nullptr);
    ui::Menu* sub = defaults->submenu();
    // Asks for at least one image and not for a number, so adding pictures to the folder does not
    // break the test.
    ASSERT_GE(sub->numberOfItems(), 1);
    ASSERT_NE(sub->itemAtIndex(0)->image(), nullptr);
    EXPECT_EQ(sub->itemAtIndex(0)->image()->width(), 32);
    // The title "Default 0" stands for default_0.png. The choice sends an ordinary load request
    // with the full path, for the channel of the looper whose menu was opened.
    window.performMenuItem(sub->itemWithTitle("Default 0"));
    EXPECT_EQ(host.requests, (std::vector<std::string>{"load 1 " + std::string(TSV_SOURCE_DIR) + "/resources/default_0.png"}));
}

// Where each text of the content is drawn at a scale factor (the window scales fonts
// with it, so hinted widths differ a little), and the frame it must stay inside.
struct TextBox {
    ui::Rect text, frame;
    std::string what;
};
std::vector<TextBox> textBoxes(const ui::View& content, double scale) {
    std::vector<TextBox> boxes;
    // Measures at the scaled font size and divides the result back, so that boxes at all scales
    // are in the points of the layout and can be compared with the frames.
    auto width = [&](const std::string& t, double size, bool bold) {
        return ui::GraphicsContext::textWidth(t, size * scale, bold) / scale;
    };
    for (const auto& v : content.subviews()) {
        if (v->isHidden()) continue;
        const ui::Rect f = v->frame();
        if (const auto* l = dynamic_cast<const ui::Label*>(v.get())) {
            if (l->text().empty()) continue;
            const double w = width(l->text(), l->fontSize(), l->isBold());
            // Text starts 2 points inside the frame, or ends 2 points before its right side, or is
            // centred. With a frame from 10 to 110 and a text 30 wide, x is 12, 78 or 45. The
            // insets here have to agree with what the widgets draw, or the boxes would not lie
            // where the text is.
            double x = f.minX() + 2.0;
            if (l->alignment() == ui::Label::Alignment::Right) x = f.maxX() - 2.0 - w;
            if (l->alignment() == ui::Label::Alignment::Center) x = f.minX() + (f.width() - w) * 0.5;
            // The box takes the full height of the frame, so the test finds text that is too wide
            // but says nothing about its height.
            boxes.push_back({ui::Rect{x, f.minY(), w, f.height()}, f, "label '" + l->text() + "'"});
        } else if (const auto* p = dynamic_cast<const PopUpButton*>(v.get())) {
            // The title, then the pop-up mark in the last 15 points.
            boxes.push_back({ui::Rect{f.minX() + 6.0, f.minY(), width(p->title(), 11.0, false), f.height()},
                             ui::Rect{f.minX(), f.minY(), f.width() - 15.0, f.height()}, "menu '" + p->title() + "'"});
        } else if (const auto* t = dynamic_cast<const ParameterToggle*>(v.get())) {
            // The title starts 18 points in from the left and may run up to the toggle's right
            // side.
            boxes.push_back({ui::Rect{f.minX() + 18.0, f.minY(), width(t->title(), 11.0, false), f.height()}, f,
                             "toggle '" + t->title() + "'"});
        }
    }
    return boxes;
}

bool inside(const ui::Rect& a, const ui::Rect& b) {
    // The 0.01 absorbs rounding from measuring at a scale and dividing back, so a text that just
    // fits is not reported.
    return a.minX() >= b.minX() - 0.01 && a.maxX() <= b.maxX() + 0.01 && a.minY() >= b.minY() - 0.01 &&
           a.maxY() <= b.maxY() + 0.01;
}

// No text runs out of its place or into a bar or another text, at scale 1 and 2,
// whatever value a parameter shows.
TEST_F(EditorFixture, NoTextOverlapsABarOrAnotherText) {
    const ui::View& content = *editor.content();
    // Every control and text keeps to its own frame: no two of them meet.
    std::vector<const ui::View*> placed;
    for (const auto& v : content.subviews())
        if (!v->isHidden() && !dynamic_cast<const ui::ColorView*>(v.get())) placed.push_back(v.get());
    // Compares each pair of visible views once. Colour views were left out of the list, so a
    // control may lie on top of one.
    for (std::size_t i = 0; i < placed.size(); ++i)
        for (std::size_t k = i + 1; k < placed.size(); ++k)
            EXPECT_TRUE(ui::intersectionRect(placed[i]->frame(), placed[k]->frame()).isEmpty())
                << i << " and " << k << " overlap";
    // Every value a parameter can show, with and without a known sample rate.
    auto checkTexts = [&](const std::string& when) {
        for (double scale : {1.0, 2.0})
            for (const TextBox& b : textBoxes(content, scale))
                EXPECT_TRUE(inside(b.text, b.frame)) << b.what << " at scale " << scale << " " << when;
    };
    // Makes sure that there are texts to check: with an empty list, checkTexts would run through
    // without a single comparison.
    ASSERT_GT(textBoxes(content, 1.0).size(), 60u);   // names, values, titles, headers
    checkTexts("at the defaults");
    // The run without a sample rate has to come first, as the rate stays set in the editor once it
    // is given.
    for (double rate : {0.0, 44100.0}) {
        if (rate > 0.0) editor.setSampleRate(rate);
        for (double f : {0.0, 1e-4, 0.0012, 0.003, 0.01, 0.05, 0.1, 0.2495, 0.5, 0.77, 0.999, 1.0}) {
            for (int i = 0; i < ParameterTable::kCount; ++i) {
                const vx::ParameterEntry* e = ParameterTable::entry(i);
                // Goes through each range by fractions and not by fixed values. Ratio L from 1 to
                // 1000 becomes 500.5 at 0.5, and whole-number kinds get broken values too, so
                // their display has to cope with these.
                editor.parameterChanged(i, static_cast<float>(e->min + (e->max - e->min) * f));
            }
            checkTexts("at " + std::to_string(f) + " of every range, rate " + std::to_string(rate));
        }
    }
}

// The controls that act on both channels sit together, apart from either channel's.
TEST_F(EditorFixture, BothChannelControlsFormTheirOwnGroup) {
    const ui::View& content = *editor.content();
    const ui::Label* header = nullptr;
    for (const auto& v : content.subviews())
        if (const auto* l = dynamic_cast<const ui::Label*>(v.get()); l && l->text() == "Both filters") header = l;
    ASSERT_NE(header, nullptr);
    const ui::Rect h = header->frame();
    double lowest = h.minY();
    for (int index : {vx::kFilterOrder, vx::kStepTime, vx::kTimeConstant, vx::kSyncScan}) {
        const ui::Rect f = editor.control(index)->frame();
        // The y axis points up, so the upper side of a control that sits below the header is
        // smaller than the header's lower side. The sides must also stay within the header's
        // width, which is what makes the header span its group.
        EXPECT_LT(f.maxY(), h.minY()) << index;
        EXPECT_GE(f.minX(), h.minX()) << index;
        EXPECT_LE(f.maxX(), h.maxX()) << index;
        lowest = std::min(lowest, f.minY());
    }
    // Nothing else sits between the header and the last of them in that column.
    for (int i = 0; i < ParameterTable::kCount; ++i) {
        if (i == vx::kFilterOrder || i == vx::kStepTime || i == vx::kTimeConstant || i == vx::kSyncScan) continue;
        const ui::Control* c = editor.control(i);
        if (c == nullptr) continue;
        const ui::Rect f = c->frame();
        // Overlapping the header's width by a little is enough to be in the column. With the
        // header at 300 and the lowest of the four at 200, a control from 220 to 240 would be an
        // intruder, and one from 150 to 170 would belong to whatever comes below.
        const bool inColumn = f.maxX() > h.minX() && f.minX() < h.maxX();
        EXPECT_FALSE(inColumn && f.minY() >= lowest && f.maxY() <= h.minY()) << ParameterTable::entry(i)->name;
    }
}

TEST(ParameterTable, DisplayTextAndClamp) {
    EXPECT_EQ(ParameterTable::displayText(2, 0.25f), "250 ms");
    EXPECT_EQ(ParameterTable::displayText(16, -45.0f), "-45.0 dB");
    EXPECT_EQ(ParameterTable::displayText(45, 0.5f), "50 %");
    EXPECT_EQ(ParameterTable::displayText(17, 50.0f), "50:1");
    EXPECT_EQ(ParameterTable::displayText(4, 1.0f), "On");
    EXPECT_EQ(ParameterTable::displayText(41, 2.0f), "Follow L");
    EXPECT_EQ(ParameterTable::displayText(42, 15.0f), "15");
    EXPECT_EQ(ParameterTable::describe(3, 0.5f), "Delay R: 500 ms");
    EXPECT_FLOAT_EQ(ParameterTable::clamp(29, -0.2f), 0.0f);
    EXPECT_FLOAT_EQ(ParameterTable::clamp(29, 1.7f), 1.0f);
    EXPECT_FLOAT_EQ(ParameterTable::clamp(17, 0.0f), 1.0f);
    // Filter Order holds whole numbers, so clamp rounds as well as limits: 14.6 becomes 15, and
    // 200 becomes the maximum of 80. Loop start, a continuous parameter, is limited and otherwise
    // kept as it is.
    EXPECT_FLOAT_EQ(ParameterTable::clamp(42, 14.6f), 15.0f);
    EXPECT_FLOAT_EQ(ParameterTable::clamp(42, 200.0f), 80.0f);
    // An index just past the end or below 0 gives a null entry, so callers can test an index by
    // looking it up.
    EXPECT_EQ(ParameterTable::entry(ParameterTable::kCount), nullptr);
    EXPECT_EQ(ParameterTable::entry(-1), nullptr);
    EXPECT_FLOAT_EQ(ParameterTable::defaultValue(3), 0.25f);
    EXPECT_FLOAT_EQ(ParameterTable::defaultValue(26), 1e-8f);   // raised to the minimum
}

TEST(ParameterTable, TypedTextBecomesAValueInTheParametersUnit) {
    struct Case {
        int index;
        const char* text;
        std::optional<float> value;
    } cases[] = {
        {2, "0.5", 0.5f},        {2, " 250 ms ", 0.25f},   {2, "1.5 s", 1.5f},     {2, "7", 7.0f},   // not clamped
        {16, "-12 dB", -12.0f},  {16, "-12db", -12.0f},    {17, "4:1", 4.0f},      {4, "on", 1.0f},
        {50, "Off", 0.0f},       {41, "follow l", 2.0f},   {40, "1", 1.0f},        {42, "40", 40.0f},
        {2, "", std::nullopt},   {2, "abc", std::nullopt}, {2, "1.5 dB", std::nullopt},
        {16, "nan", std::nullopt}, {2, "inf", std::nullopt}, {45, "0.5x", std::nullopt}, {99, "1", std::nullopt},
    };
    // Parsing does not clamp: 7 for a delay comes back as 7, and it is left to the caller to limit
    // it and tell the user. Units and names are read without regard to case, a choice may be given
    // by name or number, and nan, inf, trailing letters and an unknown index give no value.
    for (const Case& c : cases) EXPECT_EQ(ParameterTable::parse(c.index, c.text), c.value) << c.index << " '" << c.text << "'";
}

// The editor's table is the engine's: the effect's descriptors say the same.
TEST(ParameterTable, IsTheEnginesTable) {
    // Registered before the effect is made, so that the resources folder is known by the time the
    // effect might look something up in it.
    REGISTER_BUNDLE(std::string(TSV_SOURCE_DIR) + "/resources");
    vx::EffectTessivar effect;
    effect.set_sample_rate(48000);
    effect.init(2);
    // With equal counts the loop covers both tables completely; without this check, an extra entry
    // on the engine's side would go unnoticed. It is an ASSERT because the loop would otherwise
    // ask for entries that one side does not have.
    ASSERT_EQ(effect.get_number_of_indexed_parameters(), ParameterTable::kCount);
    for (int i = 0; i < ParameterTable::kCount; ++i) {
        const vx::ParameterInfo* info = effect.get_parameter_info(i);
        const vx::ParameterEntry* entry = ParameterTable::entry(i);
        ASSERT_NE(info, nullptr) << i;
        EXPECT_EQ(info->name, entry->name) << i;
        // Ranges are compared exactly and not within a tolerance, since both sides are meant to
        // hold the same constants. A small difference would already let the editor clamp to
        // another value than the engine.
        EXPECT_EQ(info->min, entry->min) << i;
        EXPECT_EQ(info->max, entry->max) << i;
        // The defaults are what the effect plays after init.
        EXPECT_EQ(effect.get_parameter(i), ParameterTable::defaultValue(i)) << i;
    }
}

}  // namespace
}  // namespace tsv::editor
