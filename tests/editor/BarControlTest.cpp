// The bar slider: track, well and bar geometry along its scale, the pointer mapping,
// the click that changes nothing, the relative drag paced by periodic events,
// awakeFromNib and the drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "editor/BarScale.h"
#include "editor/VXBarControl.h"
#include "editor/VXBarControlCell.h"
#include "parameters/ParameterEntries.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/PeriodicEvents.h"
#include "platform/ui/Window.h"
#include "tests/editor/ActionRecorder.h"
#include "tests/support/FakeClock.h"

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

TEST_F(BarFixture, ClickWithoutADragChangesNothing) {
    for (double x : {11.0, 15.0, 60.0, 85.0, 109.0}) {
        bar->setDoubleValue(0.3);
        send(EventType::LeftMouseDown, x);
        EXPECT_TRUE(window.isTracking());
        at(0.2);   // periodic events pass while the button is held still
        send(EventType::LeftMouseUp, x);
        EXPECT_FALSE(window.isTracking());
        EXPECT_FALSE(window.periodicEvents().isRunning());
        EXPECT_FLOAT_EQ(bar->floatValue(), 0.3f) << x;
        EXPECT_TRUE(recorder.entries.empty()) << x;
    }
}

// The value a drag of dx points gives from a start value, on the linear 0 ... 1 bar.
float dragged(float start, double dx) { return static_cast<float>(start + dx / BarScale::kDragSpan); }

TEST_F(BarFixture, DragMovesTheValueFromWhereItWasOnlyAtPeriodicEvents) {
    bar->setDoubleValue(0.5);
    send(EventType::LeftMouseDown, 85);   // no jump, no action
    EXPECT_TRUE(recorder.entries.empty());
    at(0.01);
    send(EventType::LeftMouseDragged, 60);
    EXPECT_FLOAT_EQ(bar->floatValue(), 0.5f);   // not before a periodic event
    at(0.049);                                  // the delay has not passed
    EXPECT_FLOAT_EQ(bar->floatValue(), 0.5f);
    EXPECT_TRUE(recorder.entries.empty());
    at(0.05);   // the first periodic event
    EXPECT_NEAR(bar->floatValue(), dragged(0.5f, 60 - 85), 1e-6);
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(recorder.entries[0].action, "barMoved:");
    EXPECT_EQ(recorder.entries[0].sender, bar);

    send(EventType::LeftMouseDragged, 50);
    send(EventType::LeftMouseDragged, 40);
    at(0.06);   // the next event is due 0.015 s after the first
    EXPECT_NEAR(bar->floatValue(), dragged(0.5f, 60 - 85), 1e-6);
    at(0.065);
    EXPECT_NEAR(bar->floatValue(), dragged(0.5f, 40 - 85), 1e-6);
    EXPECT_EQ(recorder.entries.size(), 2u);   // two moves, one action

    // Holding still sends nothing more, however many periods pass; a consumer that
    // was away gets one event, not a backlog.
    at(1.0);
    window.deliverPeriodicEvents();
    at(1.02);
    EXPECT_EQ(recorder.entries.size(), 2u);

    send(EventType::LeftMouseUp, 40);
    EXPECT_EQ(recorder.entries.size(), 2u);
    EXPECT_FALSE(window.periodicEvents().isRunning());
    // After the release periodic events no longer reach the control.
    send(EventType::MouseMoved, 90);
    at(1.2);
    EXPECT_NEAR(bar->floatValue(), dragged(0.5f, 40 - 85), 1e-6);
}

TEST_F(BarFixture, NonContinuousControlSendsOnceAtTheRelease) {
    bar->setContinuous(false);
    bar->setDoubleValue(0.5);
    send(EventType::LeftMouseDown, 85);
    send(EventType::LeftMouseDragged, 30);
    at(0.05);
    EXPECT_NEAR(bar->floatValue(), dragged(0.5f, 30 - 85), 1e-6);
    send(EventType::LeftMouseDragged, 70);
    at(0.065);
    EXPECT_NEAR(bar->floatValue(), dragged(0.5f, 70 - 85), 1e-6);
    EXPECT_TRUE(recorder.entries.empty());
    send(EventType::LeftMouseUp, 70);
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(recorder.entries[0].sender, bar);
}

// Positions along a bar: the scale's curve places values, and turns back into them.
TEST(BarScale, CurvesPlaceValuesAndGiveShortTimesRoom) {
    struct Case {
        BarScale::Curve curve;
        double min, max, value, position;
    } cases[] = {
        {BarScale::Curve::Linear, -1, 1, 0.5, 0.75},
        {BarScale::Curve::Fader, 0, 1, 0.125, 0.5},
        {BarScale::Curve::Logarithmic, 1, 1000, 10, 1.0 / 3.0},
        {BarScale::Curve::Time, 0, 4, 0, 0},
        {BarScale::Curve::Time, 0, 4, 4, 1},
    };
    for (const Case& c : cases) {
        const BarScale s{c.curve};
        EXPECT_NEAR(s.position(c.value, c.min, c.max), c.position, 1e-12) << c.value;
        EXPECT_NEAR(s.value(c.position, c.min, c.max), c.value, 1e-9) << c.value;
        EXPECT_EQ(s.value(-0.5, c.min, c.max), c.min);   // held at the ends
        EXPECT_EQ(s.value(1.5, c.min, c.max), c.max);
    }
    // On the well of a bar 100 points wide (94 points), 5 ms, 37 ms and 375 ms each
    // have room of their own, where a linear bar puts the first two within 1 point.
    const BarScale time = BarScale::forParameter(vx::kDelayL);
    ASSERT_EQ(time.curve(), BarScale::Curve::Time);
    double previous = 0.0;
    for (double v : {0.005, 0.037, 0.375, 4.0}) {
        const double at = 94.0 * time.position(v, 0, 4);
        EXPECT_GE(at - previous, 3.0) << v;
        EXPECT_NEAR(time.value(time.position(v, 0, 4), 0, 4), v, 1e-12);
        previous = at;
    }
    EXPECT_EQ(BarScale::forParameter(vx::kOut).curve(), BarScale::Curve::Fader);
    EXPECT_EQ(BarScale::forParameter(vx::kRatioL).curve(), BarScale::Curve::Logarithmic);
    EXPECT_EQ(BarScale::forParameter(vx::kMix).curve(), BarScale::Curve::Linear);
}

TEST(BarGeometry, TheBarEndsAtTheValuesPositionOnTheScale) {
    VXBarControlCell cell;
    cell.setMinValue(0);
    cell.setMaxValue(4);
    cell.setDoubleValue(0.375);
    cell.setScale(BarScale{BarScale::Curve::Time});
    const Rect r{0, 0, 100, 20};
    const auto g = cell.barGeometry(r, false);
    EXPECT_EQ(g.bar.minX(), 3.0);
    EXPECT_EQ(g.bar.width(), std::trunc(94.0 * cell.scale().position(0.375, 0, 4)));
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
