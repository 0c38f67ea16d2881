// The editor window's wiring: loop drags to the loop parameters, menu actions to
// bitmap operations, sliders to parameters, the plug-in's values back to the widgets
// without echo, imported values, file requests, and the parameter table.
#include <gtest/gtest.h>

#include <memory>

#include "editor/ParameterTable.h"
#include "editor/TessivarEditor.h"
#include "editor/VXBarControl.h"
#include "editor/VXBitmapLooper.h"
#include "platform/ui/Button.h"
#include "platform/ui/FileChooser.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"
#include "tests/editor/FakeClock.h"
#include "tests/editor/RecordingHost.h"

namespace tsv::editor {
namespace {

using ui::Event;
using ui::EventType;
using ui::Point;

class EditorFixture : public ::testing::Test {
protected:
    EditorFixture()
        : window(ui::Size{TessivarEditor::kWidth, TessivarEditor::kHeight}, clock),
          // The prompt stands in for the dialog: it answers with the next path given.
          chooser([this](const ui::FileChooser::Request& r, ui::FileChooser::Completion done) {
              prompted.push_back(r);
              done(nextPath);
          }, "/nonexistent/dialog"),
          editor(window, host, chooser, [this] { ++aboutShown; }) {}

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
    ui::MenuItem* menuItem(int channel, const char* submenu, const char* title) {
        send(EventType::RightMouseDown, inLooper(channel, 200, 200));
        EXPECT_NE(window.contextMenu(), nullptr);
        return window.contextMenu()->itemWithTitle(submenu)->submenu()->itemWithTitle(title);
    }

    test::FakeClock clock;
    ui::Window window;
    test::RecordingHost host;
    std::vector<ui::FileChooser::Request> prompted;
    std::optional<std::string> nextPath;
    ui::FileChooser chooser;
    int aboutShown = 0;
    TessivarEditor editor;
};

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
        for (const auto& w : host.writes) EXPECT_TRUE(w.index == start || w.index == offset) << w.index;
    }
}

TEST_F(EditorFixture, LoopValuesOutsideTheRangeAreWrittenClamped) {
    // Move the whole region far to the right: the view keeps its values, the
    // parameters get them within [0, 1].
    send(EventType::LeftMouseDown, inLooper(1, 90, 10));
    send(EventType::LeftMouseDragged, inLooper(1, 390, 10));
    EXPECT_GT(editor.looper(1)->loopEnd(), 1.0f);
    float lastStart = -1, lastEnd = -1;
    for (const auto& w : host.writes) {
        if (w.index == 34) lastStart = w.value;
        if (w.index == 35) lastEnd = w.value;
    }
    EXPECT_FLOAT_EQ(lastEnd, 1.0f);
    EXPECT_GT(lastStart, 0.9f);
    EXPECT_LE(lastStart, 1.0f);
}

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
    EXPECT_EQ(editor.valueLabel(2)->text(), "1.50 s");
    EXPECT_TRUE(host.writes.empty());
}

TEST_F(EditorFixture, EveryContinuousParameterHasOneSliderWithItsRange) {
    int count = 0;
    for (int i = 0; i < ParameterTable::kCount; ++i) {
        const bool inLooper = (i >= 29 && i <= 32) || (i >= 34 && i <= 37);
        VXBarControl* bar = editor.slider(i);
        if (ParameterTable::isContinuous(i) && !inLooper) {
            ASSERT_NE(bar, nullptr) << i;
            EXPECT_EQ(bar->tag(), i);
            EXPECT_FLOAT_EQ(static_cast<float>(bar->minValue()), ParameterTable::entry(i)->min);
            EXPECT_FLOAT_EQ(static_cast<float>(bar->maxValue()), ParameterTable::entry(i)->max);
            ++count;
        } else {
            EXPECT_EQ(bar, nullptr) << i;
        }
    }
    EXPECT_EQ(static_cast<std::size_t>(count), editor.sliders().size());
    EXPECT_EQ(count, 31);
}

TEST_F(EditorFixture, MovingASliderWritesItsParameterAndShowsTheValue) {
    VXBarControl* bar = editor.slider(16);   // Threshold L, -60 ... 0 dB
    window.renderImage();
    const ui::Rect f = bar->frame();
    // 3 points in from the left end of the track is the low end.
    send(EventType::LeftMouseDown, Point{f.minX() + 3 + 94 * 0.25, f.minY() + 8});
    send(EventType::LeftMouseUp, Point{f.minX() + 3 + 94 * 0.25, f.minY() + 8});
    ASSERT_EQ(host.writes.size(), 1u);
    EXPECT_EQ(host.writes[0].index, 16);
    EXPECT_NEAR(host.writes[0].value, -45.0f, 1e-3);
    EXPECT_EQ(editor.valueLabel(16)->text(), "-45.00 dB");
}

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
            EXPECT_EQ(host.requests, (std::vector<std::string>{"op " + std::to_string(ch) + " " + std::to_string(c.code)}))
                << c.title;
        }
    }
}

TEST_F(EditorFixture, OpenAndSaveAskForAPathAndSendTheRequest) {
    nextPath = "/data/left.png";
    window.performMenuItem(menuItem(0, "File", "Open"));
    nextPath = "/data/right out.png";
    window.performMenuItem(menuItem(1, "File", "Save As"));
    nextPath = std::nullopt;   // cancelled: nothing is sent
    window.performMenuItem(menuItem(1, "File", "Open"));
    EXPECT_EQ(host.requests, (std::vector<std::string>{"load 0 /data/left.png", "save 1 /data/right out.png"}));
    ASSERT_EQ(prompted.size(), 3u);
    EXPECT_EQ(prompted[0].mode, ui::FileChooser::Mode::Open);
    EXPECT_EQ(prompted[0].filterPattern, "*.png");
    EXPECT_EQ(prompted[1].mode, ui::FileChooser::Mode::Save);
}

TEST_F(EditorFixture, ChannelOfAMenuItemComesFromTheMenuTitle) {
    EXPECT_EQ(TessivarEditor::channelOfMenuItem(menuItem(0, "Effects", "Invert")), 0);
    EXPECT_EQ(TessivarEditor::channelOfMenuItem(menuItem(1, "Effects", "Invert")), 1);
    ui::Menu other("SomeMenu");
    EXPECT_EQ(TessivarEditor::channelOfMenuItem(other.addItemWithTitle("x", "", "")), std::nullopt);
    EXPECT_EQ(TessivarEditor::operationCodeFor("_saveAs:"), -1);
}

TEST_F(EditorFixture, ButtonsExportAndImportBanksAndOpenTheAboutWindow) {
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

TEST_F(EditorFixture, ImportedValuesAreWrittenToEveryParameterAndShown) {
    std::vector<float> values(55);
    for (int i = 0; i < 55; ++i) values[static_cast<std::size_t>(i)] = ParameterTable::entry(i)->max;
    editor.parameterValuesImported(values);
    ASSERT_EQ(host.writes.size(), 55u);
    for (int i = 0; i < 55; ++i) {
        EXPECT_EQ(host.writes[static_cast<std::size_t>(i)].index, i);
        EXPECT_FLOAT_EQ(host.writes[static_cast<std::size_t>(i)].value, ParameterTable::entry(i)->max);
    }
    EXPECT_FLOAT_EQ(editor.slider(17)->floatValue(), 1000.0f);
    EXPECT_FLOAT_EQ(editor.looper(0)->loopEnd(), 1.0f);
}

TEST_F(EditorFixture, BitmapsAndMessagesAreShown) {
    editor.bitmapChanged(1, ui::Image::create(256, 256));
    EXPECT_NE(editor.looper(1)->image(), nullptr);
    EXPECT_EQ(editor.looper(0)->image(), nullptr);
    editor.showMessage("Bank exported.");
    EXPECT_EQ(editor.messageLabel()->text(), "Bank exported.");
}

TEST(ParameterTable, DisplayTextAndClamp) {
    EXPECT_EQ(ParameterTable::displayText(2, 0.25f), "0.25 s");
    EXPECT_EQ(ParameterTable::displayText(16, -45.0f), "-45.00 dB");
    EXPECT_EQ(ParameterTable::displayText(45, 0.5f), "0.50");
    EXPECT_FLOAT_EQ(ParameterTable::clamp(29, -0.2f), 0.0f);
    EXPECT_FLOAT_EQ(ParameterTable::clamp(29, 1.7f), 1.0f);
    EXPECT_FLOAT_EQ(ParameterTable::clamp(17, 0.0f), 1.0f);
    EXPECT_EQ(ParameterTable::entry(55), nullptr);
    EXPECT_EQ(ParameterTable::entry(-1), nullptr);
    EXPECT_FALSE(ParameterTable::isContinuous(4));    // boolean
    EXPECT_FALSE(ParameterTable::isContinuous(42));   // indexed
    EXPECT_FALSE(ParameterTable::isContinuous(19));   // filler
    EXPECT_TRUE(ParameterTable::isContinuous(46));
}

}  // namespace
}  // namespace tsv::editor
