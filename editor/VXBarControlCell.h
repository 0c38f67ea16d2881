#pragma once
// The cell of the bar slider: a rounded blue-grey track with a pale well, and a
// yellow bar from the range's zero point (or its low end when the range lies above
// zero) to the value. The knob is not drawn.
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
};

}  // namespace tsv::editor
