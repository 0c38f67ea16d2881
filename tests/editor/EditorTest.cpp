// The editor window's wiring: loop drags to the loop parameters, menu actions to
// bitmap operations, sliders to parameters, the plug-in's values back to the widgets
// without echo, imported values, file requests, and the parameter table.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "editor/ParameterTable.h"
#include "editor/ParameterToggle.h"
#include "editor/PopUpButton.h"
#include "editor/TessivarEditor.h"
#include "engine/EffectTessivar.h"
#include "platform/bundle/BundleRegistry.h"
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

TEST_F(EditorFixture, EveryParameterThatShapesTheSoundHasAControlOfItsKind) {
    int sliders = 0;
    for (int i = 0; i < ParameterTable::kCount; ++i) {
        const vx::ParameterSpec* spec = ParameterTable::spec(i);
        const bool inLooper = (i >= 29 && i <= 32) || (i >= 34 && i <= 37);
        ui::Control* c = editor.control(i);
        switch (spec->kind) {
        case vx::ParameterKind::Continuous:
        case vx::ParameterKind::Integer: {
            if (inLooper) {
                EXPECT_EQ(c, nullptr) << i;
                break;
            }
            VXBarControl* bar = editor.slider(i);
            ASSERT_NE(bar, nullptr) << i;
            EXPECT_EQ(bar->tag(), i);
            EXPECT_FLOAT_EQ(static_cast<float>(bar->minValue()), spec->min);
            EXPECT_FLOAT_EQ(static_cast<float>(bar->maxValue()), spec->max);
            EXPECT_EQ(bar->isIntegral(), spec->kind == vx::ParameterKind::Integer) << i;
            ++sliders;
            break;
        }
        case vx::ParameterKind::Toggle: EXPECT_NE(dynamic_cast<ParameterToggle*>(c), nullptr) << i; break;
        case vx::ParameterKind::Choice: EXPECT_NE(dynamic_cast<PopUpButton*>(c), nullptr) << i; break;
        case vx::ParameterKind::Hidden: EXPECT_EQ(c, nullptr) << spec->name; break;
        }
        if (c) {
            EXPECT_EQ(c->tag(), i);
        }
    }
    EXPECT_EQ(static_cast<std::size_t>(sliders), editor.sliders().size());
    // The parameters no processing reads are not offered.
    for (int i : {19, 24, 28, 31, 33, 36, 38, 39, 47, 48, 51, 52, 53, 54}) EXPECT_EQ(editor.control(i), nullptr) << i;
    // Reverse, Sync Scan and Sync Delay are toggles, Filter Src L/R choices, Filter Order whole numbers.
    for (int i : {4, 5, 49, 50}) EXPECT_NE(dynamic_cast<ParameterToggle*>(editor.control(i)), nullptr) << i;
    for (int i : {40, 41}) EXPECT_NE(dynamic_cast<PopUpButton*>(editor.control(i)), nullptr) << i;
    ASSERT_NE(editor.slider(42), nullptr);
    EXPECT_TRUE(editor.slider(42)->isIntegral());
}

TEST_F(EditorFixture, ControlsStartAtTheDefaultSound) {
    EXPECT_FLOAT_EQ(editor.slider(2)->floatValue(), 0.25f);     // Delay L
    EXPECT_FLOAT_EQ(editor.slider(46)->floatValue(), 1.0f);     // Out
    EXPECT_FLOAT_EQ(editor.slider(42)->floatValue(), 15.0f);    // Filter Order
    EXPECT_FLOAT_EQ(editor.slider(17)->floatValue(), 50.0f);    // Ratio L
    EXPECT_EQ(editor.valueLabel(45)->text(), "0.50");           // Mix
    EXPECT_FLOAT_EQ(editor.looper(0)->loopStart(), 0.3f);
    EXPECT_TRUE(host.writes.empty());
}

TEST_F(EditorFixture, MovingASliderWritesItsParameterAndShowsTheValue) {
    VXBarControl* bar = editor.slider(16);   // Threshold L, -60 ... 0 dB
    window.renderImage();
    const ui::Rect f = bar->frame();
    // 3 points in from the left end of the track is the low end.
    const double x = f.minX() + 3 + (f.width() - 6) * 0.25;
    send(EventType::LeftMouseDown, Point{x, f.minY() + 8});
    send(EventType::LeftMouseUp, Point{x, f.minY() + 8});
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
    for (int i = 0; i < 55; ++i) values[static_cast<std::size_t>(i)] = ParameterTable::spec(i)->max;
    editor.parameterValuesImported(values);
    ASSERT_EQ(host.writes.size(), 55u);
    for (int i = 0; i < 55; ++i) {
        EXPECT_EQ(host.writes[static_cast<std::size_t>(i)].index, i);
        EXPECT_FLOAT_EQ(host.writes[static_cast<std::size_t>(i)].value, ParameterTable::spec(i)->max);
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
    EXPECT_EQ(ParameterTable::displayText(17, 50.0f), "50.00:1");
    EXPECT_EQ(ParameterTable::displayText(4, 1.0f), "On");
    EXPECT_EQ(ParameterTable::displayText(41, 2.0f), "Follow L");
    EXPECT_EQ(ParameterTable::displayText(42, 15.0f), "15");
    EXPECT_EQ(ParameterTable::describe(3, 0.5f), "Delay R: 0.50 s");
    EXPECT_FLOAT_EQ(ParameterTable::clamp(29, -0.2f), 0.0f);
    EXPECT_FLOAT_EQ(ParameterTable::clamp(29, 1.7f), 1.0f);
    EXPECT_FLOAT_EQ(ParameterTable::clamp(17, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ(ParameterTable::clamp(42, 14.6f), 15.0f);
    EXPECT_FLOAT_EQ(ParameterTable::clamp(42, 200.0f), 80.0f);
    EXPECT_EQ(ParameterTable::spec(55), nullptr);
    EXPECT_EQ(ParameterTable::spec(-1), nullptr);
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
    for (const Case& c : cases) EXPECT_EQ(ParameterTable::parse(c.index, c.text), c.value) << c.index << " '" << c.text << "'";
}

// The editor's table is the engine's: the effect's descriptors say the same.
TEST(ParameterTable, IsTheEnginesTable) {
    REGISTER_BUNDLE(std::string(TSV_SOURCE_DIR) + "/resources");
    vx::EffectTessivar effect;
    effect.set_sample_rate(48000);
    effect.init(2);
    ASSERT_EQ(effect.get_number_of_indexed_parameters(), ParameterTable::kCount);
    for (int i = 0; i < ParameterTable::kCount; ++i) {
        const vx::ParameterInfo* info = effect.get_parameter_info(i);
        const vx::ParameterSpec* spec = ParameterTable::spec(i);
        ASSERT_NE(info, nullptr) << i;
        EXPECT_EQ(info->name, spec->name) << i;
        EXPECT_EQ(info->min, spec->min) << i;
        EXPECT_EQ(info->max, spec->max) << i;
        // The defaults are what the effect plays after init.
        EXPECT_EQ(effect.get_parameter(i), ParameterTable::defaultValue(i)) << i;
    }
}

}  // namespace
}  // namespace tsv::editor
