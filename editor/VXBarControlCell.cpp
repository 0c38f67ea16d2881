/*
 * Paints the slider as a bar and computes where its parts lie. Both drawing entry points end in
 * draw(), which stores the drawn rectangle for trackRect() and then has drawBarInside() paint what
 * barGeometry() returns: track, well, then bar, each over the last. Until the first draw,
 * trackRect() gives a default rectangle.
 */
#include "editor/VXBarControlCell.h"

#include <cmath>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/RoundedRectangle.h"
#include "platform/ui/View.h"

namespace tsv::editor {

using ui::Color;
using ui::Rect;

void VXBarControlCell::drawWithFrame(const Rect& frame, ui::View& controlView, ui::GraphicsContext& context) {
    draw(frame, controlView, context);
}

void VXBarControlCell::drawInteriorWithFrame(const Rect& frame, ui::View& controlView, ui::GraphicsContext& context) {
    draw(frame, controlView, context);
}

void VXBarControlCell::draw(const Rect& frame, ui::View& controlView, ui::GraphicsContext& context) {
    const Rect r = drawingRectForBounds(frame);
    _trackerRect = r;
    context.saveGState();
    drawBarInside(r, controlView.isFlipped(), context);
    drawKnob(knobRectFlipped(controlView.isFlipped()), context);
    context.restoreGState();
}

void VXBarControlCell::drawKnob(const Rect&, ui::GraphicsContext&) {}

// flipped selects the height layout. In the width layout, an r of 210 by 20 at the origin, a knob
// thickness of 10, a range of -1 to 1 on a linear scale and a value of 0.5 give len 200, z 100 and
// v 150; n is 50, and the bar, cut to the well, is 50 by 10 at (105, 5).
VXBarControlCell::BarGeometry VXBarControlCell::barGeometry(const Rect& r, bool flipped) const {
    const double kt = knobThickness();
    const float y0 = static_cast<float>(r.minY() + kt * 0.5);
    BarGeometry g;
    g.track = Rect{r.minX(), y0 - 2.0, r.width(), r.height() - kt + 4.0};
    g.well = Rect{r.minX() + 3.0, y0, r.width() - 6.0, r.height() - kt};

    const double min = minValue();
    const double max = maxValue();
    const double range = max - min;
    const double len = (flipped ? r.height() : r.width()) - kt;
    const double fv = range != 0.0 ? scale_.position(doubleValue(), min, max) : 0.0;
    const double fz = min > 0.0 ? 0.0 : (range != 0.0 ? scale_.position(0.0, min, max) : 0.0);
    const double z = len * fz;
    const double v = len * fv;
    // Truncation keeps the bar's length to whole units: a value less than one unit from the zero
    // point gives no bar.
    const double n = std::trunc(v - z);

    // In the height layout y grows downward, so the zero point is measured up from the bottom:
    // with height 210, thickness 10, z 100 and n 50 the bar covers y 55 to 105.
    Rect b = flipped ? Rect{r.minX(), r.minY() + r.height() - kt * 0.5 - z - n, r.width(), n}
                     : Rect{r.minX() + kt * 0.5 + z, r.minY(), n, r.height()};
    if (b.size.height < 0.0) {
        b.origin.y += b.size.height;
        b.size.height = -b.size.height;
    }
    // A value below the zero point in the width layout draws from the zero point
    // towards the low end, as the height layout does.
    if (b.size.width < 0.0) {
        b.origin.x += b.size.width;
        b.size.width = -b.size.width;
    }
    g.bar = ui::intersectionRect(b, g.well);
    return g;
}

void VXBarControlCell::drawBarInside(const Rect& r, bool flipped, ui::GraphicsContext& context) {
    const BarGeometry g = barGeometry(r, flipped);
    context.setCompositingOperation(ui::CompositingOperation::SourceOver);

    context.setColor(Color::calibratedRGB(0.36, 0.6, 0.72, 1.0));
    ui::BezierPath track = ui::bezierPathWithRoundedRect(g.track, 6.0);
    track.setLineWidth(2.0);
    track.fill(context);
    track.stroke(context);

    context.setColor(Color::calibratedRGB(1.0, 1.0, 1.0, 0.5));
    ui::BezierPath well = ui::bezierPathWithRoundedRect(g.well, 4.0);
    well.setLineWidth(1.0);
    well.fill(context);

    if (g.bar.isEmpty()) return;
    context.setColor(Color::calibratedRGB(1.0, 0.9, 0.3, 0.85));
    ui::BezierPath bar = ui::bezierPathWithRoundedRect(g.bar, 4.0);
    bar.setLineWidth(2.0);
    bar.fill(context);
}

}  // namespace tsv::editor
