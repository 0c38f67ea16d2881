// The rounded-rectangle outline: corner radius, element order and placement.
#include <gtest/gtest.h>

#include "platform/ui/RoundedRectangle.h"

namespace tsv::ui {
namespace {

using Kind = BezierPath::ElementKind;

// The radius in use is the requested one, capped at half the smaller side so that opposite corners
// never overlap: a 6 by 30 rectangle asked for 4 gets min(6, 30) / 2 = 3, while 100 by 50 keeps
// its 4.
TEST(RoundedRectangle, RadiusIsHalfTheSmallerSideAtMost) {
    struct Case {
        Rect rect;
        double requested;
        double used;
    } cases[] = {
        {{10, 20, 6, 30}, 4.0, 3.0},
        {{0, 0, 100, 50}, 4.0, 4.0},
        {{0, 0, 100, 5}, 6.0, 2.5},
        {{0, 0, 40, 40}, 30.0, 20.0},
        {{0, 0, 10, 10}, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        const BezierPath path = bezierPathWithRoundedRect(c.rect, c.requested);
        for (const auto& e : path.elements()) {
            if (e.kind == Kind::Arc) {
                EXPECT_DOUBLE_EQ(e.radius, c.used);
            }
        }
        // The outline starts on the left side, one radius from minY. Unlike the loop, this check
        // tests something even if a path has no arcs.
        EXPECT_DOUBLE_EQ(path.elements().front().point.y - c.rect.minY(), c.used);
    }
}

TEST(RoundedRectangle, OutlineRunsClockwiseFromTheLeftSideAndIsMoved) {
    const BezierPath path = bezierPathWithRoundedRect(Rect{10, 20, 6, 30}, 4.0);
    const auto& el = path.elements();
    // Fatal, because the loop below indexes kinds, which has exactly ten entries.
    ASSERT_EQ(el.size(), 10u);
    const Kind kinds[] = {Kind::MoveTo, Kind::LineTo, Kind::Arc, Kind::LineTo, Kind::Arc,
                          Kind::LineTo, Kind::Arc,    Kind::LineTo, Kind::Arc, Kind::Close};
    for (std::size_t i = 0; i < el.size(); ++i) EXPECT_EQ(el[i].kind, kinds[i]) << i;
    // Half the width of 6, not the requested 4. The horizontal sides therefore shrink to nothing:
    // element 2 ends at (13, 50), which is also the point of element 3, yet the LineTo is still
    // expected.
    const double r = 3.0;
    EXPECT_EQ(el[0].point, (Point{10, 20 + r}));
    EXPECT_EQ(el[1].point, (Point{10, 50 - r}));
    EXPECT_EQ(el[2].point, (Point{10 + r, 50 - r}));
    EXPECT_EQ(el[3].point, (Point{16 - r, 50}));
    EXPECT_EQ(el[4].point, (Point{16 - r, 50 - r}));
    EXPECT_EQ(el[5].point, (Point{16, 20 + r}));
    EXPECT_EQ(el[6].point, (Point{16 - r, 20 + r}));
    EXPECT_EQ(el[7].point, (Point{10 + r, 20}));
    EXPECT_EQ(el[8].point, (Point{10 + r, 20 + r}));
    const double angles[4][2] = {{180, 90}, {90, 0}, {0, 270}, {270, 180}};
    for (int i = 0; i < 4; ++i) {
        // The arcs are elements 2, 4, 6 and 8. The first turns from 180 to 90 degrees about (13,
        // 47), that is from (10, 47) to (13, 50).
        const auto& arc = el[2 + 2 * i];
        EXPECT_DOUBLE_EQ(arc.startAngle, angles[i][0]);
        EXPECT_DOUBLE_EQ(arc.endAngle, angles[i][1]);
        EXPECT_TRUE(arc.clockwise);
    }
    // Each arc is a quarter turn, so the outline fits the rectangle exactly.
    const Rect b = path.bounds();
    EXPECT_NEAR(b.minX(), 10, 1e-9);
    EXPECT_NEAR(b.minY(), 20, 1e-9);
    EXPECT_NEAR(b.width(), 6, 1e-9);
    EXPECT_NEAR(b.height(), 30, 1e-9);
}

}  // namespace
}  // namespace tsv::ui
