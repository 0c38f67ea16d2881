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
    setCell(std::move(fresh));
}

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
            ParameterGestures::send(*this, ParameterGestures::kGestureBegan);
            ParameterGestures::send(*this, ParameterGestures::kValueChanged);
            ParameterGestures::send(*this, ParameterGestures::kGestureEnded);
        }
        ParameterGestures::send(*this, ParameterGestures::kEntry);
        return;
    }
    valueBeforePress_ = floatValue();
    const Point p = convertPointFromView(e.locationInWindow, nullptr);
    ui::SliderCell* c = sliderCell();
    const Rect k = c->knobRectFlipped(isFlipped());
    ParameterGestures::send(*this, ParameterGestures::kGestureBegan);
    inGesture_ = true;
    fine_ = (e.modifierFlags & ui::ShiftKeyMask) != 0;
    fineOrigin_ = p;
    fineStartValue_ = floatValue();
    if (!fine_ && !ui::pointInRect(p, k)) {
        float value = _floatValueForMousePoint(p, k);
        if (integral_) value = std::floor(value + 0.5f);
        c->setFloatValue(value);
        if (isContinuous() && c->target() != nullptr) c->target()->performAction(c->action(), this);
        setNeedsDisplay(true);
    }
    trackKnob(e, k);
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
        if (u != tracking_.value) {
            sliderCell()->setFloatValue(u);
            setNeedsDisplay(true);
            tracking_.value = u;
            if (tracking_.continuous) sendTrackedAction();
        }
        tracking_.last = tracking_.p;
        return;
    }
    tracking_.p = convertPointFromView(e.locationInWindow, nullptr);
    if (e.type == EventType::LeftMouseUp) {
        if (window()) window()->endTracking();
        finishTracking();
    }
}

void VXBarControl::sendTrackedAction() {
    if (tracking_.target != nullptr) tracking_.target->performAction(tracking_.action, this);
}

void VXBarControl::finishTracking() {
    if (!tracking_.continuous) sendTrackedAction();
    if (window()) window()->periodicEvents().stop();
    if (inGesture_) {
        inGesture_ = false;
        ParameterGestures::send(*this, ParameterGestures::kGestureEnded);
    }
}

float VXBarControl::valueForDrag(Point p) const {
    float u;
    if (fine_) {
        const ui::SliderCell* c = sliderCell();
        const Rect t = c->trackRect();
        const double len = (c->isVertical() ? t.height() - tracking_.knob.height() : t.width() - tracking_.knob.width());
        const double d = c->isVertical() ? p.y - fineOrigin_.y : p.x - fineOrigin_.x;
        const double range = c->maxValue() - c->minValue();
        double v = fineStartValue_ + (len > 0.0 ? d / len * range * kFineDragFactor : 0.0);
        v = std::clamp(v, c->minValue(), c->maxValue());
        u = static_cast<float>(v);
    } else {
        u = _floatValueForMousePoint(p, tracking_.knob);
    }
    if (integral_) u = std::floor(u + 0.5f);
    return u;
}

void VXBarControl::stepBy(double steps, bool fine) {
    const double next = ParameterGestures::stepped(doubleValue(), minValue(), maxValue(), steps, fine, integral_);
    ParameterGestures::changeInOneGesture(*this, next);
}

void VXBarControl::scrollWheel(const Event& e) {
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
