/*
 * A button that opens a menu, and can also step through a range of whole numbers by wheel or arrow
 * keys. The menu comes from the provider anew at each opening and is handed to the window. Steps
 * go through ParameterGestures, so each one that changes the value is a complete gesture. A range
 * with hi below lo turns off both stepping and the Ctrl-click reset, leaving a plain menu button.
 */
#include "editor/PopUpButton.h"

#include <algorithm>
#include <utility>

#include "editor/ParameterGestures.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/RoundedRectangle.h"
#include "platform/ui/Window.h"

namespace tsv::editor {

PopUpButton::PopUpButton(const ui::Rect& frame, std::string title, MenuProvider provider)
    : Control(frame, std::make_unique<ui::Cell>()), title_(std::move(title)), provider_(std::move(provider)) {}

void PopUpButton::setTitle(const std::string& title) {
    if (title == title_) return;
    title_ = title;
    setNeedsDisplay(true);
}

void PopUpButton::setStepRange(int lo, int hi) {
    lo_ = lo;
    hi_ = hi;
}

void PopUpButton::popUp(const ui::Event& event) {
    ui::Window* w = window();
    // Does nothing while the button is in no window or has no provider; a provider may also return
    // null to open no menu.
    if (w == nullptr || !provider_) return;
    std::unique_ptr<ui::Menu> menu = provider_();
    if (!menu) return;
    // The menu opens at the button's lower left corner.
    ui::Event at = event;
    // Only the location in the copied event is replaced, so a menu opened by key or by mouse
    // appears at the same place.
    at.locationInWindow = convertPointToView(ui::Point{bounds().minX(), bounds().minY()}, nullptr);
    w->popUpContextMenu(std::move(menu), at, this);
}

void PopUpButton::mouseDown(const ui::Event& event) {
    // Without a step range a Ctrl-click falls through and opens the menu like any other click.
    if ((event.modifierFlags & ui::ControlKeyMask) && hi_ >= lo_) {
        ParameterGestures::send(*this, ParameterGestures::kReset);
        return;
    }
    popUp(event);
}

void PopUpButton::rightMouseDown(const ui::Event& event) { popUp(event); }

void PopUpButton::step(int by) {
    // Also guards std::clamp below, which requires lo_ not to exceed hi_.
    if (hi_ < lo_) return;
    // Adding 0.5 before the cut rounds a non-negative value to the nearest whole number: 2.9999
    // counts as 3, not 2.
    const int now = static_cast<int>(doubleValue() + 0.5);
    const int next = std::clamp(now + by, lo_, hi_);
    // At an end of the range next equals the current value and nothing is sent: with 0 to 4, a
    // step of 1 from 4 stays at 4.
    ParameterGestures::changeInOneGesture(*this, next);
}

void PopUpButton::scrollWheel(const ui::Event& event) {
    // Away from the user is up the list.
    if (event.scrollingDeltaY > 0.0) step(-1);
    else if (event.scrollingDeltaY < 0.0) step(1);
}

void PopUpButton::keyDown(const ui::Event& event) {
    switch (event.keySymbol) {
    case ParameterGestures::kKeyUp:
    case ParameterGestures::kKeyLeft: step(-1); break;
    case ParameterGestures::kKeyDown:
    case ParameterGestures::kKeyRight: step(1); break;
    case ParameterGestures::kKeySpace:
    case ParameterGestures::kKeyReturn:
    case ParameterGestures::kKeyEnter: popUp(event); break;
    default: break;
    }
}

void PopUpButton::mouseEntered(const ui::Event&) { ParameterGestures::send(*this, ParameterGestures::kHovered); }

void PopUpButton::mouseExited(const ui::Event&) { ParameterGestures::send(*this, ParameterGestures::kUnhovered); }

void PopUpButton::drawRect(ui::GraphicsContext& context, const ui::Rect&) {
    const ui::Rect& b = bounds();
    ui::BezierPath path = ui::bezierPathWithRoundedRect(ui::Rect{b.minX() + 1, b.minY() + 1, b.width() - 2, b.height() - 2}, 4.0);
    context.setCompositingOperation(ui::CompositingOperation::SourceOver);
    context.setColor(ui::Color{0.97, 0.98, 0.98, 1.0});
    path.fill(context);
    context.setColor(ui::Color{0.36, 0.6, 0.72, 1.0});
    path.setLineWidth(1.0);
    path.stroke(context);
    const double size = 11.0;
    const double baseline = b.minY() + (b.height() - size * 0.7) * 0.5;
    context.setColor(ui::Color::black());
    context.drawText(title_, ui::Point{b.minX() + 6.0, baseline}, size);
    // The pop-up mark: a small triangle at the right.
    cairo_t* cr = context.cairo();
    // The mark is 7 wide and 5 high, centred on the button's height, and ends 6 short of the right
    // edge.
    const double x = b.maxX() - 13.0, y = b.minY() + b.height() * 0.5;
    cairo_move_to(cr, x, y + 2.5);
    cairo_line_to(cr, x + 7.0, y + 2.5);
    cairo_line_to(cr, x + 3.5, y - 2.5);
    cairo_close_path(cr);
    context.setColor(ui::Color{0.2, 0.35, 0.45, 1.0});
    // The triangle is filled by cairo directly, not through a BezierPath, so the context's state
    // has to be applied before the fill.
    context.applyState();
    cairo_fill(cr);
    if (ParameterGestures::hasFocus(*this)) ParameterGestures::drawFocusRing(context, *this);
}

}  // namespace tsv::editor
