// The looper's active rectangles, drag rules, reported actions, cursor rectangles,
// context menu, image handling and drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "editor/VXBitmapLooper.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"
#include "tests/editor/ActionRecorder.h"
#include "tests/support/FakeClock.h"

namespace tsv::editor {
namespace {

using ui::Event;
using ui::EventType;
using ui::Point;
using ui::Rect;

// Rectangles computed from single-precision fractions: equal to a few millionths.
::testing::AssertionResult rectNear(const Rect& actual, const Rect& expected) {
    const double tol = 1e-4;
    if (std::fabs(actual.minX() - expected.minX()) < tol && std::fabs(actual.minY() - expected.minY()) < tol &&
        std::fabs(actual.width() - expected.width()) < tol && std::fabs(actual.height() - expected.height()) < tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.minX() << ", " << actual.minY() << ", " << actual.width() << ", "
                                         << actual.height() << ") is not (" << expected.minX() << ", " << expected.minY()
                                         << ", " << expected.width() << ", " << expected.height() << ")";
}

// A window holding a 200 x 100 looper in a clip view of the same size at the window's
// origin, with a recorder at the end of the responder chain.
class LooperFixture : public ::testing::Test {
protected:
    LooperFixture() : window(ui::Size{200.0, 100.0}, clock) {
        auto* clip = window.contentView()->addSubview(std::make_unique<ui::ClipView>(Rect{0, 0, 200, 100}));
        looper = clip->setDocumentView(std::make_unique<VXBitmapLooper>(Rect{0, 0, 200, 100}));
        window.setDelegate(&recorder);
    }

    void send(EventType type, double x, double y) {
        Event e;
        e.type = type;
        e.locationInWindow = Point{x, y};
        window.sendEvent(e);
    }
    void drag(Point from, Point to) {
        send(EventType::LeftMouseDown, from.x, from.y);
        send(EventType::LeftMouseDragged, to.x, to.y);
        send(EventType::LeftMouseUp, to.x, to.y);
    }

    test::FakeClock clock;
    ui::Window window;
    test::ActionRecorder recorder;
    VXBitmapLooper* looper = nullptr;
};

TEST_F(LooperFixture, NewViewHasTheActiveRectanglesOfItsDefaults) {
    EXPECT_TRUE(rectNear(looper->getActiveRect(1), Rect{57, 0, 6, 30}));
    EXPECT_TRUE(rectNear(looper->getActiveRect(2), Rect{77, 0, 6, 30}));
    EXPECT_TRUE(rectNear(looper->getActiveRect(3), Rect{60, 0, 20, 30}));
    EXPECT_TRUE(rectNear(looper->getActiveRect(4), Rect{60, 27, 20, 6}));
    EXPECT_FLOAT_EQ(looper->loopStart(), 0.3f);
    EXPECT_FLOAT_EQ(looper->loopEnd(), 0.4f);
    EXPECT_FLOAT_EQ(looper->loopOffset(), 0.0f);
    EXPECT_FLOAT_EQ(looper->loopHeight(), 30.0f);
    EXPECT_FLOAT_EQ(looper->loopIndex(), 0.0f);
    EXPECT_EQ(looper->channel(), 0);
}

TEST_F(LooperFixture, ActiveRectanglesFollowTheValuesWithAnOffsetRegion) {
    looper->setLoopStart(0.5f);
    looper->setLoopEnd(0.75f);
    looper->setLoopOffset(0.25f);
    looper->setLoopHeight(40.0f);
    EXPECT_TRUE(rectNear(looper->getActiveRect(1), Rect{97, 25, 6, 40}));
    EXPECT_TRUE(rectNear(looper->getActiveRect(2), Rect{147, 25, 6, 40}));
    EXPECT_TRUE(rectNear(looper->getActiveRect(3), Rect{100, 25, 50, 40}));
    EXPECT_TRUE(rectNear(looper->getActiveRect(4), Rect{100, 62, 50, 6}));
}

// The press picks the first rectangle (1 to 4) that holds the pointer.
TEST_F(LooperFixture, PressSelectsTheFirstMatchingHandle) {
    struct Case {
        Point p;
        int action;
    } cases[] = {
        {{58, 10}, 1},  // left handle, outside the body
        {{62, 10}, 1},  // left handle overlaps the body: the handle wins
        {{78, 10}, 2},  // right handle inside the body
        {{82, 29}, 2},  // right handle, also over the top edge's height
        {{70, 10}, 3},  // body
        {{70, 29}, 3},  // body, where the top handle overlaps it
        {{70, 31}, 4},  // top handle above the body
        {{70, 33}, 0},  // just above the top handle (its upper edge is outside)
        {{100, 50}, 0}, // nowhere near
    };
    for (const Case& c : cases) {
        looper->setLoopStart(0.3f);
        looper->setLoopEnd(0.4f);
        looper->setLoopOffset(0.0f);
        looper->setLoopHeight(30.0f);
        send(EventType::LeftMouseDown, c.p.x, c.p.y);
        EXPECT_EQ(looper->uiAction(), c.action) << "at " << c.p.x << "," << c.p.y;
        send(EventType::LeftMouseUp, c.p.x, c.p.y);
        EXPECT_EQ(looper->uiAction(), 0);
    }
}

TEST_F(LooperFixture, DraggingTheLeftEdgePastTheRightSwapsThem) {
    send(EventType::LeftMouseDown, 60, 10);
    recorder.entries.clear();
    send(EventType::LeftMouseDragged, 100, 10);
    EXPECT_FLOAT_EQ(looper->loopStart(), 0.4f);
    EXPECT_FLOAT_EQ(looper->loopEnd(), 0.5f);
    EXPECT_EQ(recorder.actions(), (std::vector<std::string>{"changedLoopEnd:", "changedLoopStart:", "changedLoopOffset:"}));
    for (const auto& e : recorder.entries) EXPECT_EQ(e.sender, looper);
}

TEST_F(LooperFixture, DraggingTheRightEdgePastTheLeftSwapsThem) {
    send(EventType::LeftMouseDown, 80, 10);
    recorder.entries.clear();
    send(EventType::LeftMouseDragged, 20, 10);
    EXPECT_FLOAT_EQ(looper->loopStart(), 0.1f);
    EXPECT_FLOAT_EQ(looper->loopEnd(), 0.3f);
    EXPECT_EQ(recorder.actions(), (std::vector<std::string>{"changedLoopStart:", "changedLoopEnd:", "changedLoopOffset:"}));
}

TEST_F(LooperFixture, EdgeDragsWithoutCrossingReportOnlyTheirEdge) {
    struct Case {
        Point press, to;
        float start, end;
        std::vector<std::string> actions;
    } cases[] = {
        {{60, 10}, {40, 10}, 0.2f, 0.4f, {"changedLoopStart:", "changedLoopOffset:"}},
        {{80, 10}, {120, 10}, 0.3f, 0.6f, {"changedLoopEnd:", "changedLoopOffset:"}},
        // Edges are not clamped to the view.
        {{60, 10}, {-20, 10}, -0.1f, 0.4f, {"changedLoopStart:", "changedLoopOffset:"}},
        {{80, 10}, {240, 10}, 0.3f, 1.2f, {"changedLoopEnd:", "changedLoopOffset:"}},
    };
    for (const Case& c : cases) {
        looper->setLoopStart(0.3f);
        looper->setLoopEnd(0.4f);
        send(EventType::LeftMouseDown, c.press.x, c.press.y);
        recorder.entries.clear();
        send(EventType::LeftMouseDragged, c.to.x, c.to.y);
        EXPECT_FLOAT_EQ(looper->loopStart(), c.start);
        EXPECT_FLOAT_EQ(looper->loopEnd(), c.end);
        EXPECT_EQ(recorder.actions(), c.actions);
        send(EventType::LeftMouseUp, c.to.x, c.to.y);
    }
}

TEST_F(LooperFixture, MovingTheWholeRegionClampsVerticallyOnly) {
    struct Case {
        Point to;
        float offset, start, end;
    } cases[] = {
        {{70, -50}, 0.0f, 0.3f, 0.4f},                 // down past the bottom
        {{70, 500}, 1.0f - 30.0f / 100.0f, 0.3f, 0.4f}, // up past the top
        {{70, 40}, 0.3f, 0.3f, 0.4f},                  // up a little
        {{250, 10}, 0.0f, 1.2f, 1.3f},                 // right, out of the view
        {{-50, 10}, 0.0f, -0.3f, -0.2f},               // left, out of the view
    };
    for (const Case& c : cases) {
        looper->setLoopStart(0.3f);
        looper->setLoopEnd(0.4f);
        looper->setLoopOffset(0.0f);
        drag({70, 10}, c.to);
        EXPECT_NEAR(looper->loopOffset(), c.offset, 1e-6) << c.to.x << "," << c.to.y;
        EXPECT_NEAR(looper->loopStart(), c.start, 1e-6);
        EXPECT_NEAR(looper->loopEnd(), c.end, 1e-6);
    }
}

TEST_F(LooperFixture, RegionMovesByTheDifferenceFromTheLastStep) {
    send(EventType::LeftMouseDown, 70, 10);
    recorder.entries.clear();
    send(EventType::LeftMouseDragged, 90, 20);   // +20, +10
    EXPECT_EQ(recorder.actions(), (std::vector<std::string>{"changedLoopStart:", "changedLoopEnd:", "changedLoopOffset:"}));
    send(EventType::LeftMouseDragged, 90, 30);   // vertical only: no start/end report
    send(EventType::LeftMouseUp, 100, 30);       // +10 horizontally at the release
    EXPECT_NEAR(looper->loopStart(), 0.3f + 30.0f / 200.0f, 1e-6);
    EXPECT_NEAR(looper->loopEnd(), 0.4f + 30.0f / 200.0f, 1e-6);
    EXPECT_NEAR(looper->loopOffset(), 0.2f, 1e-6);
    EXPECT_EQ(recorder.actions(),
              (std::vector<std::string>{"changedLoopStart:", "changedLoopEnd:", "changedLoopOffset:", "changedLoopOffset:",
                                        "changedLoopStart:", "changedLoopEnd:", "changedLoopOffset:"}));
}

TEST_F(LooperFixture, TopEdgeSetsTheHeightInPointsUnclamped) {
    looper->setLoopOffset(0.2f);   // body from y 20 to 50, top handle 47..53
    send(EventType::LeftMouseDown, 70, 51);
    ASSERT_EQ(looper->uiAction(), 4);
    recorder.entries.clear();
    send(EventType::LeftMouseDragged, 70, 80);
    EXPECT_FLOAT_EQ(looper->loopHeight(), 60.0f);
    send(EventType::LeftMouseDragged, 70, 5);   // below the region's bottom
    EXPECT_FLOAT_EQ(looper->loopHeight(), -15.0f);
    EXPECT_EQ(recorder.actions(), (std::vector<std::string>{"changedLoopHeight:", "changedLoopOffset:",
                                                            "changedLoopHeight:", "changedLoopOffset:"}));
}

TEST_F(LooperFixture, PressOutsideTheRegionChangesAndSendsNothing) {
    send(EventType::LeftMouseDown, 150, 80);
    send(EventType::LeftMouseDragged, 10, 10);
    send(EventType::LeftMouseUp, 10, 10);
    EXPECT_TRUE(recorder.entries.empty());
    EXPECT_FLOAT_EQ(looper->loopStart(), 0.3f);
    EXPECT_FLOAT_EQ(looper->loopEnd(), 0.4f);
}

TEST_F(LooperFixture, DragUsesTheWindowsPointerNotTheEventLocation) {
    send(EventType::LeftMouseDown, 60, 10);
    recorder.entries.clear();
    // A drag event whose location differs from the pointer the window knows: the view
    // reads the window's pointer (set by the last event before this one).
    send(EventType::MouseMoved, 120, 10);
    Event e;
    e.type = EventType::LeftMouseDragged;
    e.locationInWindow = Point{10, 10};
    looper->mouseDragged(e);   // straight to the view: the window's pointer is still at 120
    EXPECT_FLOAT_EQ(looper->loopStart(), 0.4f);
    EXPECT_FLOAT_EQ(looper->loopEnd(), 0.6f);
}

TEST_F(LooperFixture, SettersSendNothingButMoveTheCursorRectangles) {
    ASSERT_EQ(looper->cursorRects().size(), 4u);
    EXPECT_TRUE(rectNear(looper->cursorRects()[0].rect, Rect{57, 0, 6, 30}));
    looper->setLoopStart(0.1f);
    looper->setLoopEnd(0.9f);
    looper->setLoopOffset(0.5f);
    looper->setLoopHeight(20.0f);
    looper->setLoopIndex(0.5f);
    EXPECT_TRUE(recorder.entries.empty());
    ASSERT_EQ(looper->cursorRects().size(), 4u);
    EXPECT_TRUE(rectNear(looper->cursorRects()[0].rect, Rect{17, 50, 6, 20}));
    EXPECT_EQ(looper->cursorRects()[0].cursor, ui::Cursor::ResizeLeftRight);
    EXPECT_EQ(looper->cursorRects()[1].cursor, ui::Cursor::ResizeLeftRight);
    EXPECT_EQ(looper->cursorRects()[2].cursor, ui::Cursor::ClosedHand);
    EXPECT_EQ(looper->cursorRects()[3].cursor, ui::Cursor::ResizeUpDown);
    EXPECT_EQ(window.cursorAt(Point{20, 60}), ui::Cursor::ResizeLeftRight);
    EXPECT_EQ(window.cursorAt(Point{100, 55}), ui::Cursor::ClosedHand);
    EXPECT_EQ(window.cursorAt(Point{100, 71}), ui::Cursor::ResizeUpDown);
    EXPECT_EQ(window.cursorAt(Point{100, 20}), ui::Cursor::Arrow);
}

TEST_F(LooperFixture, OnlyVisiblePartsOfHandlesGetCursors) {
    // The left handle reaches 3 points past the view's left side; the top handle is
    // cut at the top; a region out of the view has no cursor rectangles at all.
    looper->setLoopStart(0.0f);
    looper->setLoopOffset(0.75f);
    looper->setLoopHeight(25.0f);
    ASSERT_EQ(looper->cursorRects().size(), 4u);
    EXPECT_TRUE(rectNear(looper->cursorRects()[0].rect, Rect{0, 75, 3, 25}));
    EXPECT_TRUE(rectNear(looper->cursorRects()[3].rect, Rect{0, 97, 80, 3}));
    looper->setLoopStart(1.5f);
    looper->setLoopEnd(1.7f);
    EXPECT_TRUE(looper->cursorRects().empty());
}

TEST_F(LooperFixture, ContextMenuHasItsFourSubmenusInOrder) {
    struct Sub {
        const char* item;
        const char* title;
        std::vector<std::pair<std::string, std::string>> items;
    };
    const Sub expected[] = {
        {"File", "FileMenu", {{"Open", "_fileOpen:"}, {"Save As", "_saveAs:"}}},
        {"Geometry",
         "GeoMenu",
         {{"Flip Vertical", "_geometryFlipV:"}, {"Flip Horizontal", "_geometryFlipH:"}, {"Rotate 90", "_geometryRotate:"}}},
        {"Generator",
         "GenMenu",
         {{"Mandelbrot", "_generateMandelbrot:"}, {"Mandelbrot 2", "_generateMandelbrot2:"}, {"Random", "_generateRandom:"}}},
        {"Effects",
         "FxMenu",
         {{"Invert", "_filterInvert:"},
          {"Normalize", "_filterNormalize:"},
          {"Normalize (columns)", "_filterNormalizeColumns:"},
          {"Difference", "_filterDifferences:"},
          {"Abs Difference", "_filterAbsDifferences:"}}},
    };
    for (int channel : {0, 1, 7}) {
        looper->setChannel(channel);
        auto menu = looper->menuForEvent(Event{});
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->title(), "BitmapMenu" + std::to_string(channel));
        ASSERT_EQ(menu->numberOfItems(), 4);
        for (int i = 0; i < 4; ++i) {
            const ui::MenuItem* item = menu->itemAtIndex(i);
            EXPECT_EQ(item->title(), expected[i].item);
            EXPECT_TRUE(item->action().empty());
            EXPECT_EQ(item->keyEquivalent(), "");
            EXPECT_EQ(item->target(), nullptr);
            ASSERT_TRUE(item->hasSubmenu());
            const ui::Menu* sub = item->submenu();
            EXPECT_EQ(sub->title(), expected[i].title);
            EXPECT_EQ(sub->supermenu(), menu.get());
            ASSERT_EQ(sub->numberOfItems(), static_cast<int>(expected[i].items.size()));
            for (int k = 0; k < sub->numberOfItems(); ++k) {
                EXPECT_EQ(sub->itemAtIndex(k)->title(), expected[i].items[k].first);
                EXPECT_EQ(sub->itemAtIndex(k)->action(), expected[i].items[k].second);
                EXPECT_EQ(sub->itemAtIndex(k)->keyEquivalent(), "");
                EXPECT_EQ(sub->itemAtIndex(k)->target(), nullptr);
            }
        }
    }
}

TEST_F(LooperFixture, OpenAsksForTheChannelsLoadActionOthersTravelTheChain) {
    struct Case {
        int channel;
        const char* expected;
    } cases[] = {{0, "iaLoadBitmapL:"}, {1, "iaLoadBitmapR:"}, {3, "iaLoadBitmapR:"}};
    for (const Case& c : cases) {
        looper->setChannel(c.channel);
        recorder.entries.clear();
        send(EventType::RightMouseDown, 150, 80);
        ASSERT_NE(window.contextMenu(), nullptr);
        EXPECT_EQ(window.contextMenuView(), looper);
        ui::MenuItem* open = window.contextMenu()->itemWithTitle("File")->submenu()->itemWithTitle("Open");
        EXPECT_TRUE(window.performMenuItem(open));
        EXPECT_EQ(window.contextMenu(), nullptr);
        ASSERT_EQ(recorder.entries.size(), 1u);
        EXPECT_EQ(recorder.entries[0].action, c.expected);
        EXPECT_EQ(recorder.entries[0].sender, looper);
    }
    // An item the view does not implement reaches the end of the chain with the item
    // as its sender.
    send(EventType::RightMouseDown, 150, 80);
    ui::MenuItem* invert = window.contextMenu()->itemWithTitle("Effects")->submenu()->itemWithTitle("Invert");
    recorder.entries.clear();
    window.performMenuItem(invert);
    ASSERT_EQ(recorder.entries.size(), 1u);
    EXPECT_EQ(recorder.entries[0].action, "_filterInvert:");
    EXPECT_EQ(recorder.entries[0].sender, invert);
}

std::unique_ptr<ui::Image> solidImage(int w, int h, double r, double g, double b) {
    auto image = ui::Image::create(w, h);
    cairo_t* cr = cairo_create(image->surface());
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image->surface());
    return image;
}

TEST_F(LooperFixture, NewBitmapSetsTheViewsSizeAndIsCopied) {
    auto first = solidImage(256, 256, 0.0, 0.0, 1.0);
    const ui::Image* given = first.get();
    looper->setBackgroundFromCGImageRef(std::move(first));
    EXPECT_EQ(looper->frame(), (Rect{0, 0, 256, 256}));
    EXPECT_EQ(looper->bounds(), (Rect{0, 0, 256, 256}));
    ASSERT_NE(looper->image(), nullptr);
    EXPECT_NE(looper->image(), given);   // a copy; the given image was released
    EXPECT_EQ(looper->image()->pixel(10, 10), 0xff0000ffu);
    // The active rectangles scale with the new size.
    EXPECT_TRUE(rectNear(looper->getActiveRect(3), Rect{0.3f * 256.0, 0, (0.4f - 0.3f) * 256.0, 30}));

    looper->setBackgroundFromCGImageRef(solidImage(64, 32, 0.0, 1.0, 0.0));
    EXPECT_EQ(looper->frame(), (Rect{0, 0, 64, 32}));
    EXPECT_EQ(looper->image()->width(), 64);
    EXPECT_EQ(looper->image()->pixel(5, 5), 0xff00ff00u);

    looper->setBackgroundFromCGImageRef(nullptr);
    EXPECT_EQ(looper->image(), nullptr);
    EXPECT_EQ(looper->frame(), (Rect{0, 0, 0, 0}));
}

// Drawing, checked at pixels. The view is 200 x 100 over a mid-grey bitmap; rows are
// counted from the top of the rendered image (y = 100 - row in view coordinates).
class LooperDrawing : public LooperFixture {
protected:
    std::unique_ptr<ui::Image> render() { return window.renderImage(); }
    static int red(std::uint32_t p) { return (p >> 16) & 0xff; }
    static int green(std::uint32_t p) { return (p >> 8) & 0xff; }
    static int blue(std::uint32_t p) { return p & 0xff; }
};

TEST_F(LooperDrawing, WithoutImageOnlyWhiteIsDrawn) {
    auto image = render();
    for (int x : {0, 50, 60, 70, 150, 199})
        for (int row : {0, 50, 80, 99}) EXPECT_EQ(image->pixel(x, row), 0xffffffffu) << x << "," << row;
}

TEST_F(LooperDrawing, RegionIsTranslucentRedAddedOverTheBitmap) {
    looper->setBackgroundFromCGImageRef(solidImage(200, 100, 0.5, 0.5, 0.5));
    looper->setLoopIndex(0.5f);   // line at x = 70, out of the way of the probes below
    auto image = render();
    const std::uint32_t grey = image->pixel(150, 50);
    EXPECT_NEAR(red(grey), 128, 1);
    EXPECT_NEAR(green(grey), 128, 1);
    // Inside the body (x 60..80, y 0..30): red added by 0.4, green and blue unchanged.
    const std::uint32_t inside = image->pixel(64, 100 - 15);
    EXPECT_NEAR(red(inside), 128 + 102, 3);
    EXPECT_NEAR(green(inside), 128, 1);
    EXPECT_NEAR(blue(inside), 128, 1);
    // Above the region and left of it the bitmap shows as it is.
    EXPECT_EQ(image->pixel(64, 100 - 40), grey);
    EXPECT_EQ(image->pixel(50, 100 - 15), grey);
    // The outline (line width 2 over the fill) adds red once more on the left edge.
    const std::uint32_t edge = image->pixel(60, 100 - 15);
    EXPECT_GT(red(edge), red(inside));
    EXPECT_NEAR(green(edge), 128, 1);
}

TEST_F(LooperDrawing, IndexLineRunsTheFullHeightAtItsPosition) {
    looper->setBackgroundFromCGImageRef(solidImage(200, 100, 0.5, 0.5, 0.5));
    looper->setLoopStart(0.25f);
    looper->setLoopEnd(0.75f);
    looper->setLoopIndex(0.5f);   // x = 50 + 100 * 0.5 = 100
    auto image = render();
    const std::uint32_t grey = image->pixel(150, 60);
    for (int row : {2, 30, 60}) {
        // The 1.5-wide yellow line over the 3-wide darkening: yellowish at the centre.
        const std::uint32_t centre = image->pixel(99, row);
        EXPECT_GT(red(centre), 128) << row;
        EXPECT_GT(green(centre), 128) << row;
        EXPECT_LT(blue(centre), red(centre)) << row;
        // The darkened rim outside the yellow line, within 1.5 points of the centre.
        const std::uint32_t rim = image->pixel(101, row);
        EXPECT_LT(red(rim), 128) << row;
        EXPECT_EQ(image->pixel(104, row), grey) << row;
    }
}

}  // namespace
}  // namespace tsv::editor
