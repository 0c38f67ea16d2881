#pragma once
// The bar slider: a slider drawn by VXBarControlCell. A click on the track jumps the
// value to the pointer; a drag follows the pointer, paced by periodic events (first
// after 0.05 s, then every 0.015 s), and changes the value only when the pointer
// has moved.
#include <memory>

#include "editor/VXBarControlCell.h"
#include "platform/ui/EventTracker.h"
#include "platform/ui/Slider.h"

namespace tsv::editor {

class VXBarControl : public ui::Slider, public ui::EventTracker {
public:
    static std::unique_ptr<ui::SliderCell> cellClass() { return std::make_unique<VXBarControlCell>(); }

    explicit VXBarControl(const ui::Rect& frame);
    // A control whose cell came from elsewhere (a layout file, say); awakeFromNib
    // swaps it for a bar cell.
    VXBarControl(const ui::Rect& frame, std::unique_ptr<ui::SliderCell> cell);

    // Replaces the cell by a new VXBarControlCell that takes over the old cell's
    // image, range, slider type, action, target and tag (not its value).
    void awakeFromNib();

    VXBarControlCell* barCell() const;

    void mouseDown(const ui::Event& event) override;
    void trackKnob(const ui::Event& event, const ui::Rect& knobRect);
    float _floatValueForMousePoint(ui::Point p, const ui::Rect& knobRect) const;

    void trackEvent(const ui::Event& event) override;

    static constexpr double kPeriodicDelay = 0.05;
    static constexpr double kPeriodicPeriod = 0.015;

private:
    struct Tracking {
        ui::Point p;
        ui::Point last;
        ui::Rect knob;
        bool continuous = false;
        float value = 0.0f;
        ui::Responder* target = nullptr;
        ui::Selector action;
    };
    void sendTrackedAction();
    void finishTracking();

    Tracking tracking_;
};

}  // namespace tsv::editor
