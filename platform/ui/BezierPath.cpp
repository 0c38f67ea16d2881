/*
 * Records path elements in order and replays them into a cairo context for each fill or stroke.
 * Angles stay in degrees as given and are turned into radians only for sampling or drawing. The
 * bounds are computed from the recorded elements alone, without a context.
 */
#include "platform/ui/BezierPath.h"

#include <cairo.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "platform/ui/GraphicsContext.h"

namespace tsv::ui {

namespace {

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

Point arcPoint(const BezierPath::Element& e, double degrees) {
    return Point{e.point.x + e.radius * std::cos(radians(degrees)), e.point.y + e.radius * std::sin(radians(degrees))};
}

}  // namespace

void BezierPath::moveToPoint(Point p) {
    Element e;
    e.kind = ElementKind::MoveTo;
    e.point = p;
    elements_.push_back(e);
}

void BezierPath::lineToPoint(Point p) {
    Element e;
    e.kind = ElementKind::LineTo;
    e.point = p;
    elements_.push_back(e);
}

void BezierPath::appendArcWithCenter(Point centre, double radius, double startAngle, double endAngle,
                                     bool clockwise) {
    elements_.push_back(Element{ElementKind::Arc, centre, radius, startAngle, endAngle, clockwise});
}

void BezierPath::closePath() {
    Element close;
    close.kind = ElementKind::Close;
    elements_.push_back(close);
}

void BezierPath::translate(double dx, double dy) {
    // For an arc this moves the centre, while radius and angles stay valid. A Close element's
    // point shifts too, but neither bounds() nor addTo() reads it.
    for (Element& e : elements_) {
        e.point.x += dx;
        e.point.y += dy;
    }
}

Rect BezierPath::bounds() const {
    // The limits start inverted, so the first point taken sets all four.
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
    double x1 = -x0, y1 = -x0;
    auto take = [&](Point p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    };
    for (const Element& e : elements_) {
        if (e.kind == ElementKind::MoveTo || e.kind == ElementKind::LineTo) {
            take(e.point);
        } else if (e.kind == ElementKind::Arc) {
            // Sample the arc finely enough for its extreme points to be exact at the
            // quarter angles the rounded rectangles use.
            double sweep = e.endAngle - e.startAngle;
            // The sweep gets the sign of the turning direction. From 0 to 90 degrees clockwise, 90
            // becomes -270, the long way round; from 270 to 0 counter-clockwise, -270 becomes 90.
            // Equal angles leave a sweep of zero.
            if (e.clockwise) {
                while (sweep > 0.0) sweep -= 360.0;
            } else {
                while (sweep < 0.0) sweep += 360.0;
            }
            constexpr int steps = 360;
            // Both ends are included; a sweep of 90 degrees is sampled every quarter degree.
            for (int i = 0; i <= steps; ++i) take(arcPoint(e, e.startAngle + sweep * i / steps));
        }
    }
    // Still inverted means that no point was taken, as for an empty path.
    if (x0 > x1) return Rect{};
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

void BezierPath::addTo(GraphicsContext& context) const {
    cairo_t* cr = context.cairo();
    // Drops any path left in the context, and its current point with it, so that a leading arc
    // gets no joining line from earlier drawing.
    cairo_new_path(cr);
    for (const Element& e : elements_) {
        switch (e.kind) {
        case ElementKind::MoveTo: cairo_move_to(cr, e.point.x, e.point.y); break;
        case ElementKind::LineTo: cairo_line_to(cr, e.point.x, e.point.y); break;
        case ElementKind::Arc:
            // The context's user space has y growing upward, so cairo's increasing
            // angles turn counter-clockwise on screen; clockwise arcs use the negative form.
            if (e.clockwise)
                cairo_arc_negative(cr, e.point.x, e.point.y, e.radius, radians(e.startAngle), radians(e.endAngle));
            else
                cairo_arc(cr, e.point.x, e.point.y, e.radius, radians(e.startAngle), radians(e.endAngle));
            break;
        case ElementKind::Close: cairo_close_path(cr); break;
        }
    }
}

void BezierPath::fill(GraphicsContext& context) const {
    addTo(context);
    context.applyState();
    // cairo_fill clears the context's path, but elements_ is untouched, so the same path can be
    // stroked afterwards.
    cairo_fill(context.cairo());
}

void BezierPath::stroke(GraphicsContext& context) const {
    addTo(context);
    context.applyState();
    // Set after applyState(), so that this path's own width is the one in force when cairo_stroke
    // runs.
    cairo_set_line_width(context.cairo(), lineWidth_);
    cairo_stroke(context.cairo());
}

}  // namespace tsv::ui
