/*
 * Turns pointer, wheel and key input into value changes of a slider and reports them through
 * ParameterGestures and the cell's action. A press goes from mouseDown() to trackKnob(), which
 * takes a snapshot in tracking_ and asks the window for events; trackEvent() then stores pointer
 * positions from mouse events and computes values only on periodic ones, until the button's
 * release leads to finishTracking(). mouseDown() must set the drag's origin, start position and
 * fine_ first, since valueForDrag() works from them. Wheel and keys skip tracking and make each
 * change a complete gesture.
 */
#include "editor/VXBarControl.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "editor/ParameterGestures.h"
#include "platform/ui/Window.h"

namespace tsv::editor {

using ui::Event;
using ui::EventType;
using ui::Point;
using ui::Rect;

VXBarControl::VXBarControl(const Rect& frame) : Slider(frame, cellClass()) {}

VXBarControl::VXBarControl(const Rect& frame, std::unique_ptr<ui::SliderCell> cell) : Slider(frame, std::move(cell)) {}

// Null while the control still holds a cell from elsewhere, so callers test the result.
VXBarControlCell* VXBarControl::barCell() const { return dynamic_cast<VXBarControlCell*>(cell()); }

void VXBarControl::awakeFromNib() {
    const ui::SliderCell* old = sliderCell();
    auto fresh = std::make_unique<VXBarControlCell>();
    fresh->setImage(old->image());
    fresh->setMinValue(old->minValue());
    fresh->setMaxValue(old->maxValue());
    fresh->setSliderType(old->sliderType());
    fresh->setAction(old->action());
    fresh->setTarget(old->target());
    fresh->setTag(old->tag());
    fresh->setDoubleValue(fresh->minValue());
    // old points to the cell that this call replaces, so everything is copied before it. The new
    // cell starts with a default scale, so setScale() belongs after awakeFromNib().
    setCell(std::move(fresh));
}

// On a horizontal track 110 wide from 0 with a knob 10 wide, len is 100 and start 5, so x = 30
// gives 0.25 of the range; points beyond either end are held to it.
float VXBarControl::_floatValueForMousePoint(Point p, const Rect& k) const {
    const ui::SliderCell* c = sliderCell();
    const Rect t = c->trackRect();
    const float lo = static_cast<float>(c->minValue());
    const float hi = static_cast<float>(c->maxValue());
    float len, start, q, f;
    if (c->isVertical()) {
        len = static_cast<float>(t.height() - k.height());
        start = static_cast<float>(k.height() * 0.5 + t.minY());
        q = static_cast<float>(p.y);
    } else {
        len = static_cast<float>(t.width() - k.width());
        start = static_cast<float>(k.width() * 0.5 + t.minX());
        q = static_cast<float>(p.x);
    }
    if (!(len > 0.0f)) return lo;   // a track no longer than the knob has nowhere to go
    if (q < start) q = start;
    if (q > start + len) q = start + len;
    f = (q - start) / len;
    if (c->isVertical() && isFlipped()) f = 1.0f - f;
    return f * (hi - lo) + lo;
}

void VXBarControl::mouseDown(const Event& e) {
    if (e.modifierFlags & ui::ControlKeyMask) {
        ParameterGestures::send(*this, ParameterGestures::kReset);
        return;
    }
    if (e.clickCount >= 2) {
        // The first press of the double click moved the value; it goes back before
        // the value is typed.
        if (floatValue() != valueBeforePress_) {
            setFloatValue(valueBeforePress_);
            // The restored value is sent as a gesture of its own, because the first press's
            // gesture has already ended.
            ParameterGestures::send(*this, ParameterGestures::kGestureBegan);
            ParameterGestures::send(*this, ParameterGestures::kValueChanged);
            ParameterGestures::send(*this, ParameterGestures::kGestureEnded);
        }
        ParameterGestures::send(*this, ParameterGestures::kEntry);
        return;
    }
    valueBeforePress_ = floatValue();
    ui::SliderCell* c = sliderCell();
    const Rect k = c->knobRectFlipped(isFlipped());
    ParameterGestures::send(*this, ParameterGestures::kGestureBegan);
    inGesture_ = true;
    // No jump: the value moves only with the pointer's travel from here.
    fine_ = (e.modifierFlags & ui::ShiftKeyMask) != 0;
    dragOrigin_ = convertPointFromView(e.locationInWindow, nullptr);
    valuePoint_ = dragOrigin_;
    // Kept as a position along the bar, not as a value, so equal travel covers equal lengths of
    // bar whatever the scale.
    dragStartPosition_ = scale().position(doubleValue(), minValue(), maxValue());
    trackKnob(e, k);
}

void VXBarControl::setScale(const BarScale& scale) {
    if (VXBarControlCell* c = barCell()) c->setScale(scale);
    setNeedsDisplay(true);
}

BarScale VXBarControl::scale() const {
    const VXBarControlCell* c = barCell();
    return c ? c->scale() : BarScale{};
}

void VXBarControl::trackKnob(const Event& e, const Rect& k) {
    ui::SliderCell* c = sliderCell();
    tracking_ = Tracking{};
    tracking_.p = convertPointFromView(e.locationInWindow, nullptr);
    tracking_.last = k.origin;
    tracking_.knob = k;
    tracking_.continuous = isContinuous();
    tracking_.value = c->floatValue();
    tracking_.target = c->target();
    tracking_.action = c->action();

    // Without a window no events would arrive, so the drag ends at once and the gesture begun in
    // mouseDown() still gets its end.
    ui::Window* w = window();
    if (w == nullptr || e.type == EventType::LeftMouseUp) {
        finishTracking();
        return;
    }
    w->periodicEvents().startAfterDelay(kPeriodicDelay, kPeriodicPeriod);
    w->beginTracking(this, ui::LeftMouseDownMask | ui::LeftMouseUpMask | ui::MouseMovedMask |
                               ui::LeftMouseDraggedMask | ui::PeriodicMask);
}

void VXBarControl::trackEvent(const Event& e) {
    if (e.type == EventType::Periodic) {
        if (tracking_.p == tracking_.last) return;
        const float u = valueForDrag(tracking_.p);
        // An unchanged value sends nothing, so an integral control acts only on reaching another
        // whole number.
        if (u != tracking_.value) {
            sliderCell()->setFloatValue(u);
            setNeedsDisplay(true);
            tracking_.value = u;
            if (tracking_.continuous) sendTrackedAction();
        }
        tracking_.last = tracking_.p;
        valuePoint_ = tracking_.p;
        return;
    }
    tracking_.p = convertPointFromView(e.locationInWindow, nullptr);
    const bool fine = (e.modifierFlags & ui::ShiftKeyMask) != 0;
    if (e.type == EventType::LeftMouseDragged && fine != fine_) {
        // Shift pressed or let go mid-drag: the drag goes on from where the value is.
        dragStartPosition_ = scale().position(tracking_.value, minValue(), maxValue());
        // valuePoint_ is the pointer position that tracking_.value belongs to, so travel since
        // then counts at the new rate and the value doesn't jump.
        dragOrigin_ = valuePoint_;
        fine_ = fine;
    }
    if (e.type == EventType::LeftMouseUp) {
        if (window()) window()->endTracking();
        finishTracking();
    }
}

void VXBarControl::sendTrackedAction() {
    if (tracking_.target != nullptr) tracking_.target->performAction(tracking_.action, this);
}

// A non-continuous control sends its action here, before the gesture's end, so that the change
// falls inside the gesture. inGesture_ keeps a trackKnob() called on its own from sending an end
// without a beginning.
void VXBarControl::finishTracking() {
    if (!tracking_.continuous) sendTrackedAction();
    if (window()) window()->periodicEvents().stop();
    if (inGesture_) {
        inGesture_ = false;
        ParameterGestures::send(*this, ParameterGestures::kGestureEnded);
    }
}

// Positive towards the high end: in a flipped view y grows downward, so going from y = 80 up to 50
// gives 30.
double VXBarControl::dragDistance(Point p) const {
    if (!sliderCell()->isVertical()) return p.x - dragOrigin_.x;
    return isFlipped() ? dragOrigin_.y - p.y : p.y - dragOrigin_.y;
}

// With a dragSpan() of 200, 50 points of travel add 0.25 to the start position, times
// kFineDragFactor when fine_ is set. Halves round up: 2.5 becomes 3, and -2.5 becomes -2.
float VXBarControl::valueForDrag(Point p) const {
    const BarScale s = scale();
    const double travel = dragDistance(p) / s.dragSpan() * (fine_ ? kFineDragFactor : 1.0);
    float u = static_cast<float>(s.value(dragStartPosition_ + travel, minValue(), maxValue()));
    if (integral_) u = std::floor(u + 0.5f);
    return u;
}

void VXBarControl::stepBy(double steps, bool fine) {
    double next;
    if (integral_) {
        next = ParameterGestures::stepped(doubleValue(), minValue(), maxValue(), steps, fine, true);
    } else {
        // A step is 1/100 of the bar (1/1000 with fine), along its scale.
        const BarScale s = scale();
        // From 0.40 along the bar, three steps lead to 0.43, or to 0.403 with fine.
        const double at = s.position(doubleValue(), minValue(), maxValue());
        next = s.value(at + steps * (fine ? 0.001 : 0.01), minValue(), maxValue());
    }
    ParameterGestures::changeInOneGesture(*this, next);
}

void VXBarControl::scrollWheel(const Event& e) {
    // A purely horizontal scroll would otherwise produce a gesture that changes nothing.
    if (e.scrollingDeltaY == 0.0) return;
    stepBy(e.scrollingDeltaY, (e.modifierFlags & ui::ShiftKeyMask) != 0);
}

void VXBarControl::keyDown(const Event& e) {
    const bool fine = (e.modifierFlags & ui::ShiftKeyMask) != 0;
    switch (e.keySymbol) {
    case ParameterGestures::kKeyUp:
    case ParameterGestures::kKeyRight: stepBy(1.0, fine); break;
    case ParameterGestures::kKeyDown:
    case ParameterGestures::kKeyLeft: stepBy(-1.0, fine); break;
    case ParameterGestures::kKeyHome: ParameterGestures::changeInOneGesture(*this, minValue()); break;
    case ParameterGestures::kKeyEnd: ParameterGestures::changeInOneGesture(*this, maxValue()); break;
    case ParameterGestures::kKeyReturn:
    case ParameterGestures::kKeyEnter: ParameterGestures::send(*this, ParameterGestures::kEntry); break;
    default: break;
    }
}

void VXBarControl::mouseEntered(const Event&) { ParameterGestures::send(*this, ParameterGestures::kHovered); }

void VXBarControl::mouseExited(const Event&) { ParameterGestures::send(*this, ParameterGestures::kUnhovered); }

void VXBarControl::drawRect(ui::GraphicsContext& context, const Rect& dirtyRect) {
    Slider::drawRect(context, dirtyRect);
    if (ParameterGestures::hasFocus(*this)) ParameterGestures::drawFocusRing(context, *this);
}

}  // namespace tsv::editor
