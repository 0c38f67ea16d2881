#include "editor/VXBarControl.h"

#include <utility>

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
    const Point p = convertPointFromView(e.locationInWindow, nullptr);
    ui::SliderCell* c = sliderCell();
    const Rect k = c->knobRectFlipped(isFlipped());
    if (!ui::pointInRect(p, k)) {
        const float value = _floatValueForMousePoint(p, k);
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
        const float u = _floatValueForMousePoint(tracking_.p, tracking_.knob);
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
}

}  // namespace tsv::editor
