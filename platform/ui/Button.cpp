/*
 * Tracks a press on the button through the three mouse handlers, which share highlighted_:
 * pressing sets it, dragging updates it as the pointer crosses the edge, and releasing clears it.
 * The action goes out only if the release is inside, so dragging off cancels the click.
 */
#include "platform/ui/Button.h"

#include <utility>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/RoundedRectangle.h"

namespace tsv::ui {

Button::Button(const Rect& frame, std::string title) : Control(frame, std::make_unique<Cell>()), title_(std::move(title)) {}

bool Button::inside(const Event& event) const {
    return pointInRect(convertPointFromView(event.locationInWindow, nullptr), bounds());
}

void Button::mouseDown(const Event& event) {
    highlighted_ = inside(event);
    setNeedsDisplay(true);
}

void Button::mouseDragged(const Event& event) {
    const bool now = inside(event);
    if (now != highlighted_) {
        highlighted_ = now;
        setNeedsDisplay(true);
    }
}

void Button::mouseUp(const Event& event) {
    highlighted_ = false;
    setNeedsDisplay(true);
    if (inside(event)) sendCellAction();
}

void Button::drawRect(GraphicsContext& context, const Rect&) {
    const Rect& b = bounds();
    // Inset by 1 on each side, so the 1-wide outline, which straddles the path, stays within the
    // bounds.
    BezierPath path = bezierPathWithRoundedRect(Rect{b.minX() + 1, b.minY() + 1, b.width() - 2, b.height() - 2}, 4.0);
    context.setCompositingOperation(CompositingOperation::SourceOver);
    context.setColor(highlighted_ ? Color{0.55, 0.7, 0.8, 1.0} : Color{0.85, 0.88, 0.9, 1.0});
    path.fill(context);
    context.setColor(Color{0.36, 0.6, 0.72, 1.0});
    path.setLineWidth(1.0);
    path.stroke(context);
    const double size = 11.0;
    const double w = GraphicsContext::textWidth(title_, size);
    context.setColor(Color::black());
    // Centres the title, counting its height as 0.7 of the size: in a 24-high button the baseline
    // sits (24 - 7.7) / 2 = 8.15 up.
    context.drawText(title_, Point{b.minX() + (b.width() - w) * 0.5, b.minY() + (b.height() - size * 0.7) * 0.5}, size);
}

}  // namespace tsv::ui
