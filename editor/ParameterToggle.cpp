/*
 * Draws a two-state button and turns mouse, wheel and key input into value changes or actions for
 * its target. Changes go through ParameterGestures::changeInOneGesture, which drops those that
 * alter nothing. A click spans two events: mouseDown arms pressed_, and mouseUp flips the value
 * only if it was armed and the pointer is still inside.
 */
#include "editor/ParameterToggle.h"

#include <utility>

#include "editor/ParameterGestures.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/RoundedRectangle.h"

namespace tsv::editor {

ParameterToggle::ParameterToggle(const ui::Rect& frame, std::string title)
    : Control(frame, std::make_unique<ui::Cell>()), title_(std::move(title)) {}

void ParameterToggle::flip() { ParameterGestures::changeInOneGesture(*this, isOn() ? 0.0 : 1.0); }

void ParameterToggle::mouseDown(const ui::Event& event) {
    if (event.modifierFlags & ui::ControlKeyMask) {
        // Returns without arming pressed_, so the release that follows does not also flip the
        // value.
        ParameterGestures::send(*this, ParameterGestures::kReset);
        return;
    }
    pressed_ = true;
    setNeedsDisplay(true);
}

void ParameterToggle::mouseUp(const ui::Event& event) {
    if (!pressed_) return;
    pressed_ = false;
    setNeedsDisplay(true);
    // Releasing outside the bounds cancels the click. The event carries window coordinates, hence
    // the conversion before the test.
    if (ui::pointInRect(convertPointFromView(event.locationInWindow, nullptr), bounds())) flip();
}

void ParameterToggle::scrollWheel(const ui::Event& event) {
    if (event.scrollingDeltaY == 0.0) return;
    // Sets a state by direction instead of flipping, so several notches the same way send one
    // change, not a flicker between on and off.
    ParameterGestures::changeInOneGesture(*this, event.scrollingDeltaY > 0.0 ? 1.0 : 0.0);
}

void ParameterToggle::keyDown(const ui::Event& event) {
    switch (event.keySymbol) {
    case ParameterGestures::kKeySpace:
    case ParameterGestures::kKeyReturn:
    case ParameterGestures::kKeyEnter: flip(); break;
    case ParameterGestures::kKeyUp:
    // Arrow keys set a fixed state, as the wheel does; repeating one has no further effect.
    case ParameterGestures::kKeyRight: ParameterGestures::changeInOneGesture(*this, 1.0); break;
    case ParameterGestures::kKeyDown:
    case ParameterGestures::kKeyLeft: ParameterGestures::changeInOneGesture(*this, 0.0); break;
    default: break;
    }
}

void ParameterToggle::mouseEntered(const ui::Event&) { ParameterGestures::send(*this, ParameterGestures::kHovered); }

void ParameterToggle::mouseExited(const ui::Event&) { ParameterGestures::send(*this, ParameterGestures::kUnhovered); }

void ParameterToggle::drawRect(ui::GraphicsContext& context, const ui::Rect&) {
    const ui::Rect& b = bounds();
    // Inset by 1 because the outline is centred on the path: at the width of 2 used when on, it
    // reaches exactly to the bounds.
    ui::BezierPath path = ui::bezierPathWithRoundedRect(ui::Rect{b.minX() + 1, b.minY() + 1, b.width() - 2, b.height() - 2}, 4.0);
    context.setCompositingOperation(ui::CompositingOperation::SourceOver);
    // On: the bar slider's yellow; off: the track's pale well.
    if (isOn()) context.setColor(ui::Color{1.0, 0.9, 0.3, 1.0});
    else context.setColor(pressed_ ? ui::Color{0.75, 0.82, 0.86, 1.0} : ui::Color{0.88, 0.91, 0.93, 1.0});
    path.fill(context);
    context.setColor(ui::Color{0.36, 0.6, 0.72, 1.0});
    path.setLineWidth(isOn() ? 2.0 : 1.0);
    path.stroke(context);
    // A lamp at the left edge, then the title.
    const double lamp = 7.0;
    // A corner radius of half the side makes the square a circle. In a button 20 high the lamp
    // starts 6.5 above the lower edge.
    ui::BezierPath dot = ui::bezierPathWithRoundedRect(ui::Rect{b.minX() + 6, b.minY() + (b.height() - lamp) * 0.5, lamp, lamp}, lamp * 0.5);
    context.setColor(isOn() ? ui::Color{0.85, 0.35, 0.1, 1.0} : ui::Color{0.6, 0.66, 0.7, 1.0});
    dot.fill(context);
    const double size = 11.0;
    context.setColor(ui::Color::black());
    // Takes 0.7 of the font size as the height of the letters to centre them: at height 20 the
    // text sits (20 - 7.7) / 2 = 6.15 up.
    context.drawText(title_, ui::Point{b.minX() + 18.0, b.minY() + (b.height() - size * 0.7) * 0.5}, size);
    if (ParameterGestures::hasFocus(*this)) ParameterGestures::drawFocusRing(context, *this);
}

}  // namespace tsv::editor
