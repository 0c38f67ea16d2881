/*
 * Shared helpers through which the controls report to their target and change their value. A
 * one-shot change is bracketed by gesture actions, and the target is called at once with the
 * control as sender. The rest computes a clamped step and handles keyboard focus.
 */
#include "editor/ParameterGestures.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/RoundedRectangle.h"
#include "platform/ui/Window.h"

namespace tsv::editor {

void ParameterGestures::send(ui::Control& control, const char* action) {
    if (ui::Responder* target = control.target()) target->performAction(action, &control);
}

void ParameterGestures::changeInOneGesture(ui::Control& control, double value) {
    if (value == control.doubleValue()) return;
    send(control, kGestureBegan);
    // Set before the action goes out, so a target that reads the sender sees the new value.
    control.setDoubleValue(value);
    send(control, kValueChanged);
    send(control, kGestureEnded);
}

double ParameterGestures::stepped(double value, double lo, double hi, double steps, bool fine, bool integral) {
    double next;
    // Whole-numbered controls ignore both fine and the range's width. Otherwise, from -30 in [-60,
    // 0], one step gives -29.4, or -29.94 with fine.
    if (integral) next = std::round(value) + std::round(steps);
    else next = value + steps * (hi - lo) * (fine ? 0.001 : 0.01);
    return std::clamp(next, std::min(lo, hi), std::max(lo, hi));
}

bool ParameterGestures::hasFocus(const ui::View& view) {
    const ui::Window* w = view.window();
    return w != nullptr && w->firstResponder() == &view;
}

void ParameterGestures::drawFocusRing(ui::GraphicsContext& context, const ui::View& view) {
    const ui::Rect& b = view.bounds();
    ui::BezierPath ring = ui::bezierPathWithRoundedRect(ui::Rect{b.minX() + 0.5, b.minY() + 0.5, b.width() - 1.0, b.height() - 1.0}, 3.0);
    context.setCompositingOperation(ui::CompositingOperation::SourceOver);
    context.setColor(ui::Color{0.95, 0.45, 0.1, 1.0});
    ring.setLineWidth(1.5);
    ring.stroke(context);
}

}  // namespace tsv::editor
