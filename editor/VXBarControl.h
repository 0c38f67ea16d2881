#pragma once
// The bar slider: a slider drawn by VXBarControlCell. A drag moves the value from
// where it was by the pointer's travel (BarScale: dragSpan() points for the whole
// range, ten times finer with Shift), paced by periodic events (first after 0.05 s,
// then every 0.015 s); the value changes only when the pointer has moved, so a click
// without a drag changes nothing.
//
// Beyond that (the editor's conventions, see ParameterGestures): Ctrl-click asks for
// a reset, a double click for typed entry, the wheel and the arrow keys step it
// along its scale, and every drag is one gesture.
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

    // Whole numbers only (Filter Order): clicks, drags, steps and set values round.
    void setIntegral(bool integral) { integral_ = integral; }
    bool isIntegral() const { return integral_; }
    bool acceptsFirstResponder() const override { return true; }
    bool canBecomeKeyView() const override { return true; }
    void scrollWheel(const ui::Event& event) override;
    void keyDown(const ui::Event& event) override;
    void mouseEntered(const ui::Event& event) override;
    void mouseExited(const ui::Event& event) override;
    void drawRect(ui::GraphicsContext& context, const ui::Rect& dirtyRect) override;
    // How much slower than a plain drag a Shift-drag moves the value.
    static constexpr double kFineDragFactor = BarScale::kFineFactor;
    // Where values sit along the bar and how far a drag moves them.
    void setScale(const BarScale& scale);
    BarScale scale() const;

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
    float valueForDrag(ui::Point p) const;
    double dragDistance(ui::Point p) const;
    void stepBy(double steps, bool fine);

    Tracking tracking_;
    bool integral_ = false;
    bool fine_ = false;               // the drag moves finely (Shift held)
    bool inGesture_ = false;
    ui::Point dragOrigin_;            // where the drag (or its last change of Shift) started
    double dragStartPosition_ = 0.0;  // the bar position there
    ui::Point valuePoint_;            // the pointer position the current value was taken at
    float valueBeforePress_ = 0.0f;   // restored when the press turns out to be a double click
};

}  // namespace tsv::editor
