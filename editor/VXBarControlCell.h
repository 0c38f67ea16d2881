#pragma once
// The cell of the bar slider: a rounded blue-grey track with a pale well, and a
// yellow bar from the range's zero point (or its low end when the range lies above
// zero) to the value, both placed along the bar by the cell's scale. The knob is not
// drawn.
#include "editor/BarScale.h"
#include "platform/ui/SliderCell.h"

namespace tsv::editor {

class VXBarControlCell : public ui::SliderCell {
public:
    // The rectangle of the last draw, which the control maps the pointer on.
    ui::Rect trackRect() const override { return _trackerRect; }

    void drawWithFrame(const ui::Rect& frame, ui::View& controlView, ui::GraphicsContext& context) override;
    void drawInteriorWithFrame(const ui::Rect& frame, ui::View& controlView, ui::GraphicsContext& context) override;
    void drawBarInside(const ui::Rect& r, bool flipped, ui::GraphicsContext& context);
    void drawKnob(const ui::Rect& knobRect, ui::GraphicsContext& context) override;
    bool _usesCustomTrackImage() const { return true; }

    // Where values sit along the bar (linear unless set).
    void setScale(const BarScale& scale) { scale_ = scale; }
    const BarScale& scale() const { return scale_; }

    // The geometry drawBarInside draws with.
    struct BarGeometry {
        ui::Rect track;
        ui::Rect well;
        ui::Rect bar;   // already cut to the well; empty when no bar shows
    };
    BarGeometry barGeometry(const ui::Rect& r, bool flipped) const;

private:
    void draw(const ui::Rect& frame, ui::View& controlView, ui::GraphicsContext& context);
    ui::Rect _trackerRect;
    BarScale scale_;
};

}  // namespace tsv::editor
