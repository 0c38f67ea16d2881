/*
 * Keeps a slider's value in range and turns it into a knob rectangle for drawing. The knob is
 * placed from the stored control view, so that must be set before the geometry means anything.
 */
#include "platform/ui/SliderCell.h"

#include <algorithm>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/View.h"

namespace tsv::ui {

void SliderCell::setDoubleValue(double value) {
    // The minimum is tested last, so it wins if the two limits are crossed.
    if (value > max_) value = max_;
    if (value < min_) value = min_;
    Cell::setDoubleValue(value);
}

bool SliderCell::isVertical() const {
    return controlView_ != nullptr && controlView_->bounds().size.height > controlView_->bounds().size.width;
}

Rect SliderCell::trackRect() const {
    return controlView_ ? drawingRectForBounds(controlView_->bounds()) : Rect{};
}

Rect SliderCell::knobRectFlipped(bool flipped) const {
    const Rect t = trackRect();
    const double range = max_ - min_;
    // Clamped again because moving a limit leaves the stored value alone; an empty range puts the
    // knob at the start.
    const double f = range != 0.0 ? std::clamp((doubleValue() - min_) / range, 0.0, 1.0) : 0.0;
    const double kt = knobThickness_;
    if (isVertical()) {
        const double travel = std::max(0.0, t.height() - kt);
        // Larger values sit higher on screen, so a downward y axis reverses the fraction.
        const double y = flipped ? t.minY() + (1.0 - f) * travel : t.minY() + f * travel;
        return Rect{t.minX(), y, t.width(), kt};
    }
    const double travel = std::max(0.0, t.width() - kt);
    // A track 106 wide with a 6 wide knob leaves 100 of travel, so a fraction of 0.25 offsets the
    // knob by 25.
    return Rect{t.minX() + f * travel, t.minY(), kt, t.height()};
}

void SliderCell::drawKnob(const Rect& knobRect, GraphicsContext& context) {
    context.setColor(Color{0.9, 0.9, 0.9, 1.0});
    context.fillRect(knobRect);
}

void SliderCell::drawInteriorWithFrame(const Rect& frame, View& controlView, GraphicsContext& context) {
    const Rect r = drawingRectForBounds(frame);
    context.setColor(Color{0.5, 0.5, 0.5, 1.0});
    context.fillRect(Rect{r.minX(), r.minY() + r.height() * 0.5 - 1.0, r.width(), 2.0});
    drawKnob(knobRectFlipped(controlView.isFlipped()), context);
}

}  // namespace tsv::ui
