#pragma once
// The cell of a slider: a value within [minValue, maxValue] shown by a knob that
// moves along a track.
#include "platform/ui/Cell.h"

namespace tsv::ui {

enum class SliderType { Linear, Circular };

class SliderCell : public Cell {
public:
    double minValue() const { return min_; }
    void setMinValue(double v) { min_ = v; }
    double maxValue() const { return max_; }
    void setMaxValue(double v) { max_ = v; }
    // Values are kept within the range.
    void setDoubleValue(double value) override;

    SliderType sliderType() const { return type_; }
    void setSliderType(SliderType type) { type_ = type; }
    // A slider is vertical when its control is taller than wide.
    bool isVertical() const;
    double knobThickness() const { return knobThickness_; }
    void setKnobThickness(double t) { knobThickness_ = t; }

    void setControlView(View* view) { controlView_ = view; }
    View* controlView() const { return controlView_; }

    // The rectangle the knob moves along, in the control's coordinates.
    virtual Rect trackRect() const;
    // The knob at the current value: kt long in the slider's direction, across the
    // whole track the other way. flipped: the control's y axis points down.
    Rect knobRectFlipped(bool flipped) const;

    virtual void drawKnob(const Rect& knobRect, GraphicsContext& context);
    void drawInteriorWithFrame(const Rect& frame, View& controlView, GraphicsContext& context) override;

private:
    double min_ = 0.0;
    double max_ = 1.0;
    SliderType type_ = SliderType::Linear;
    double knobThickness_ = 6.0;
    View* controlView_ = nullptr;
};

}  // namespace tsv::ui
