#pragma once
// A control that sets a value by a knob moved along a track.
#include <memory>

#include "platform/ui/Control.h"
#include "platform/ui/SliderCell.h"

namespace tsv::ui {

class Slider : public Control {
public:
    explicit Slider(const Rect& frame, std::unique_ptr<SliderCell> cell = std::make_unique<SliderCell>());

    SliderCell* sliderCell() const;
    double minValue() const { return sliderCell()->minValue(); }
    void setMinValue(double v) { sliderCell()->setMinValue(v); }
    double maxValue() const { return sliderCell()->maxValue(); }
    void setMaxValue(double v) { sliderCell()->setMaxValue(v); }
};

}  // namespace tsv::ui
