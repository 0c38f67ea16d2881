/*
 * Builds a rounded outline from four edges and four corner arcs.
 */
#include "platform/ui/RoundedRectangle.h"

#include <algorithm>

namespace tsv::ui {

BezierPath bezierPathWithRoundedRect(const Rect& rect, double cornerRadius) {
    const double w = rect.size.width;
    const double h = rect.size.height;
    // Half the shorter side caps the radius so opposite corners cannot overlap: a 100 by 20 rect
    // with corner radius 15 gets 10, and its left and right edges shrink to nothing.
    const float r = static_cast<float>(std::min(std::min(w, h) * 0.5, cornerRadius));

    BezierPath path;
    path.moveToPoint({0.0, r});
    path.lineToPoint({0.0, h - r});
    path.appendArcWithCenter({r, h - r}, r, 180.0, 90.0, true);
    path.lineToPoint({w - r, h});
    path.appendArcWithCenter({w - r, h - r}, r, 90.0, 0.0, true);
    path.lineToPoint({w, r});
    path.appendArcWithCenter({w - r, r}, r, 0.0, 270.0, true);
    path.lineToPoint({r, 0.0});
    path.appendArcWithCenter({r, r}, r, 270.0, 180.0, true);
    path.closePath();
    path.translate(rect.origin.x, rect.origin.y);
    return path;
}

}  // namespace tsv::ui
