// The bar slider: track, well and bar geometry, the pointer mapping, the click that
// jumps, the drag paced by periodic events, awakeFromNib and the drawing.
#include <gtest/gtest.h>

#include <memory>

#include "editor/VXBarControl.h"
#include "editor/VXBarControlCell.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/PeriodicEvents.h"
#include "platform/ui/Window.h"
#include "tests/editor/ActionRecorder.h"
#include "tests/editor/FakeClock.h"

namespace tsv::editor {
namespace {

using ui::Event;
using ui::EventType;
using ui::Point;
using ui::Rect;

TEST(BarGeometry, TrackWellAndBarFollowTheRangeAndValue) {
    struct Case {
        const char* name;
        Rect r;
        bool flipped;
        double min, max, value;
        Rect bar;   // after the cut to the well; empty rectangle for no bar
    } cases[] = {
        {"0..1 at 0: nothing", {0, 0, 100, 20}, false, 0, 1, 0, {}},
        {"0..1 at 1: the whole well", {0, 0, 100, 20}, false, 0, 1, 1, {3, 3, 94, 14}},
        {"0..1 at 0.5", {0, 0, 100, 20}, false, 0, 1, 0.5, {3, 3, 47, 14}},
        {"above zero starts at the low end", {0, 0, 100, 20}, false, 2, 10, 6, {3, 3, 47, 14}},
        {"height layout, -1..1 at 0.5", {0, 0, 20, 100}, true, -1, 1, 0.5, {3, 27, 14, 23}},
        {"height layout, -1..1 at -0.5", {0, 0, 20, 100}, true, -1, 1, -0.5, {3, 50, 14, 23}},
        {"height layout, 0..1 at 1", {0, 0, 20, 100}, true, 0, 1, 1, {3, 3, 14, 94}},
        {"width layout below zero draws towards the low end", {0, 0, 100, 20}, false, -1, 1, -0.5, {27, 3, 23, 14}},
        {"width layout, -60..0 at -45", {10, 5, 100, 20}, false, -60, 0, -45, {37, 8, 70, 14}},
    };
    for (const Case& c : cases) {
        VXBarControlCell cell;
        cell.setMinValue(c.min);
        cell.setMaxValue(c.max);
        cell.setDoubleValue(c.value);
        const auto g = cell.barGeometry(c.r, c.flipped);
        EXPECT_EQ(g.track, (Rect{c.r.minX(), c.r.minY() + 1, c.r.width(), c.r.height() - 6 + 4})) << c.name;
        EXPECT_EQ(g.well, (Rect{c.r.minX() + 3, c.r.minY() + 3, c.r.width() - 6, c.r.height() - 6})) << c.name;
        EXPECT_EQ(g.bar, c.bar) << c.name;
        if (!g.bar.isEmpty()) {
            EXPECT_EQ(ui::intersectionRect(g.bar, g.well), g.bar) << c.name;
        }
    }
}

// A window with one bar slider at (10, 20), 100 x 16, whose target records actions.
class BarFixture : public ::testing::Test {
protected:
    BarFixture() : window(ui::Size{200, 100}, clock) {
        bar = window.contentView()->addSubview(std::make_unique<VXBarControl>(Rect{10, 20, 100, 16}));
        bar->setTarget(&recorder);
        bar->setAction("barMoved:");
        bar->setContinuous(true);
        // The gesture brackets around a drag are the editor's (ParameterControlsTest).
        recorder.ignored = {"controlGestureBegan:", "controlGestureEnded:"};
        window.renderImage();   // the cell learns its track at the first draw
    }
    void send(EventType type, double x, double y = 28) {
        Event e;
        e.type = type;
        e.locationInWindow = Point{x, y};
        e.timestamp = clock.now();
        window.sendEvent(e);
    }
    // Moves the clock to a time after the press (just past it, so that a due time
    // computed by sums of the delay and periods is reached) and delivers.
    void at(double secondsAfterPress) {
        clock.t = pressTime + secondsAfterPress + 1e-9;
        window.deliverPeriodicEvents();
    }
    // The value under a window x for the 100-wide control at x 10 (knob 6 wide).
    static float valueAt(double windowX) { return static_cast<float>((windowX - 10 - 3) / 94.0); }

    test::FakeClock clock;
    double pressTime = clock.t;
    ui::Window window;
    test::ActionRecorder recorder;
    VXBarControl* bar = nullptr;
};

TEST_F(BarFixture, PointerMapsOntoTheTrackInsideHalfAKnob) {
    struct Case {
        double min, max;
        Point p;   // control coordinates
        float value;
    } cases[] = {
        {0, 1, {3, 8}, 0.0f},    {0, 1, {97, 8}, 1.0f},     {0, 1, {50, 8}, 0.5f},
        {0, 1, {-20, 8}, 0.0f},  {0, 1, {300, 8}, 1.0f},    {-60, 0, {50, 8}, -30.0f},
        {1, 1000, {3, 0}, 1.0f}, {-1, 1, {26.5, 99}, -0.5f},
    };
    const Rect knob{0, 0, 6, 16};
    for (const Case& c : cases) {
        bar->setMinValue(c.min);
        bar->setMaxValue(c.max);
        EXPECT_NEAR(bar->_floatValueForMousePoint(c.p, knob), c.value, 1e-5) << c.p.x;
    }
}

class VerticalBar : public VXBarControl {
public:
    VerticalBar(const Rect& frame, bool flipped) : VXBarControl(frame), flipped_(flipped) {}
    bool isFlipped() const override { return flipped_; }

private:
    bool flipped_;
};

TEST(BarPointer, VerticalSlidersMapAlongTheHeightAndFlipWithTheView) {
    for (bool flipped : {false, true}) {
        ui::Window window(ui::Size{100, 200});
        auto* bar = window.contentView()->addSubview(std::make_unique<VerticalBar>(Rect{0, 0, 16, 100}, flipped));
        window.renderImage();
        ASSERT_TRUE(bar->sliderCell()->isVertical());
        const Rect knob{0, 0, 16, 6};
        EXPECT_NEAR(bar->_floatValueForMousePoint(Point{8, 3}, knob), flipped ? 1.0f : 0.0f, 1e-6);
        EXPECT_NEAR(bar->_floatValueForMousePoint(Point{8, 97}, knob), flipped ? 0.0f : 1.0f, 1e-6);
        EXPECT_NEAR(bar->_floatValueForMousePoint(Point{8, 26.5}, knob), flipped ? 0.75f : 0.25f, 1e-6);
    }
}

TEST(BarPointer, BeforeTheFirstDrawThereIsNoTrackToMapOn) {
    ui::Window window(ui::Size{200, 100});
    auto* bar = window.contentView()->addSubview(std::make_unique<VXBarControl>(Rect{0, 0, 100, 16}));
    bar->setMinValue(-1);
    EXPECT_FLOAT_EQ(bar->_floatValueForMousePoint(Point{50, 8}, Rect{0, 0, 6, 16}), -1.0f);
}

TEST_F(BarFixture, ClickOnTheTrackJumpsAndSendsOnceWhenContinuous) {
    send(EventType::LeftMouseDown, 85);
    EXPECT_NEAR(bar->floatValue(), valueAt(85), 1e-6);
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(recorder.entries[0].action, "barMoved:");
    EXPECT_EQ(recorder.entries[0].sender, bar);
    EXPECT_TRUE(window.isTracking());
    send(EventType::LeftMouseUp, 85);
    EXPECT_FALSE(window.isTracking());
    EXPECT_FALSE(window.periodicEvents().isRunning());
    EXPECT_EQ(recorder.entries.size(), 1u);
}

TEST_F(BarFixture, ClickOnTheKnobDoesNotJump) {
    bar->setDoubleValue(0.5);   // knob at x 47..53 of the control
    send(EventType::LeftMouseDown, 10 + 50);
    EXPECT_FLOAT_EQ(bar->floatValue(), 0.5f);
    EXPECT_TRUE(recorder.entries.empty());
    send(EventType::LeftMouseUp, 10 + 50);
}

TEST_F(BarFixture, DragChangesTheValueOnlyAtPeriodicEvents) {
    send(EventType::LeftMouseDown, 85);   // jump: one action
    at(0.01);
    send(EventType::LeftMouseDragged, 60);
    EXPECT_NEAR(bar->floatValue(), valueAt(85), 1e-6);   // not before a periodic event
    at(0.049);                                           // the delay has not passed
    EXPECT_NEAR(bar->floatValue(), valueAt(85), 1e-6);
    EXPECT_EQ(recorder.entries.size(), 1u);
    at(0.05);   // the first periodic event
    EXPECT_NEAR(bar->floatValue(), valueAt(60), 1e-6);
    EXPECT_EQ(recorder.entries.size(), 2u);

    send(EventType::LeftMouseDragged, 50);
    send(EventType::LeftMouseDragged, 40);
    at(0.06);   // the next event is due 0.015 s after the first
    EXPECT_NEAR(bar->floatValue(), valueAt(60), 1e-6);
    at(0.065);
    EXPECT_NEAR(bar->floatValue(), valueAt(40), 1e-6);
    EXPECT_EQ(recorder.entries.size(), 3u);   // two moves, one action

    // Holding still sends nothing more, however many periods pass; a consumer that
    // was away gets one event, not a backlog.
    at(1.0);
    window.deliverPeriodicEvents();
    at(1.02);
    EXPECT_EQ(recorder.entries.size(), 3u);

    send(EventType::LeftMouseUp, 40);
    EXPECT_EQ(recorder.entries.size(), 3u);
    EXPECT_FALSE(window.periodicEvents().isRunning());
    // After the release periodic events no longer reach the control.
    send(EventType::MouseMoved, 90);
    at(1.2);
    EXPECT_NEAR(bar->floatValue(), valueAt(40), 1e-6);
}

TEST_F(BarFixture, NonContinuousControlSendsOnceAtTheRelease) {
    bar->setContinuous(false);
    send(EventType::LeftMouseDown, 85);
    EXPECT_NEAR(bar->floatValue(), valueAt(85), 1e-6);
    send(EventType::LeftMouseDragged, 30);
    at(0.05);
    send(EventType::LeftMouseDragged, 70);
    at(0.065);
    EXPECT_NEAR(bar->floatValue(), valueAt(70), 1e-6);
    EXPECT_TRUE(recorder.entries.empty());
    send(EventType::LeftMouseUp, 70);
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(recorder.entries[0].sender, bar);
}

TEST(PeriodicEvents, FirstAfterTheDelayThenEachPeriod) {
    test::FakeClock clock;
    ui::PeriodicEvents periodic(clock);
    EXPECT_FALSE(periodic.take());
    periodic.startAfterDelay(0.05, 0.015);
    const double t0 = clock.t;
    struct Step {
        double at;
        bool due;
    } steps[] = {{0.0, false},   {0.0499, false}, {0.0501, true}, {0.0511, false}, {0.0651, true},
                 {0.0791, false}, {0.0801, true},  {0.5, true},    {0.5, false},    {0.51, false}};
    for (const Step& s : steps) {
        clock.t = t0 + s.at;
        EXPECT_EQ(periodic.take(), s.due) << s.at;
    }
    periodic.stop();
    clock.t += 1.0;
    EXPECT_FALSE(periodic.take());
}

TEST(BarControl, AwakeFromNibSwapsInABarCellWithTheOldSettings) {
    test::ActionRecorder target;
    auto plain = std::make_unique<ui::SliderCell>();
    plain->setMinValue(-1);
    plain->setMaxValue(3);
    plain->setDoubleValue(2);
    plain->setTag(17);
    plain->setTarget(&target);
    plain->setAction("moved:");
    plain->setImage("knob");
    plain->setSliderType(ui::SliderType::Circular);
    VXBarControl bar(Rect{0, 0, 100, 16}, std::move(plain));
    ASSERT_EQ(bar.barCell(), nullptr);
    bar.awakeFromNib();
    ASSERT_NE(bar.barCell(), nullptr);
    EXPECT_DOUBLE_EQ(bar.minValue(), -1);
    EXPECT_DOUBLE_EQ(bar.maxValue(), 3);
    EXPECT_EQ(bar.tag(), 17);
    EXPECT_EQ(bar.target(), &target);
    EXPECT_EQ(bar.action(), "moved:");
    EXPECT_EQ(bar.cell()->image(), "knob");
    EXPECT_EQ(bar.sliderCell()->sliderType(), ui::SliderType::Circular);
    EXPECT_NE(bar.doubleValue(), 2);   // the value is not carried over
    EXPECT_EQ(bar.sliderCell()->controlView(), &bar);
}

int red(std::uint32_t p) { return (p >> 16) & 0xff; }
int green(std::uint32_t p) { return (p >> 8) & 0xff; }
int blue(std::uint32_t p) { return p & 0xff; }

TEST(BarDrawing, BarSitsInsideItsWellOverTheTrack) {
    ui::Window window(ui::Size{100, 20});
    auto* bar = window.contentView()->addSubview(std::make_unique<VXBarControl>(Rect{0, 0, 100, 20}));
    bar->setDoubleValue(0.5);   // bar (3, 3, 47, 14), well (3, 3, 94, 14), track (0, 1, 100, 18)
    auto image = window.renderImage();
    // Rows from the top: row 10 is y 9.5, the middle of the well.
    const std::uint32_t inBar = image->pixel(25, 10);
    EXPECT_GT(red(inBar), 200);
    EXPECT_GT(green(inBar), 190);
    EXPECT_LT(blue(inBar), 120);
    const std::uint32_t inWell = image->pixel(75, 10);   // pale: white at half over the blue
    EXPECT_NEAR(red(inWell), (92 + 255) / 2, 3);
    EXPECT_NEAR(green(inWell), (153 + 255) / 2, 3);
    EXPECT_NEAR(blue(inWell), (184 + 255) / 2, 3);
    const std::uint32_t onTrack = image->pixel(25, 1);   // y 18.5: above the well, on the track
    EXPECT_NEAR(red(onTrack), 92, 3);
    EXPECT_NEAR(blue(onTrack), 184, 3);

    bar->setDoubleValue(1.0);   // the bar fills the well and stops at its edge
    image = window.renderImage();
    EXPECT_GT(red(image->pixel(95, 10)), 200);
    EXPECT_LT(red(image->pixel(98, 10)), 120);
    EXPECT_LT(red(image->pixel(50, 1)), 120);
}

}  // namespace
}  // namespace tsv::editor
