/*
 * A control whose value and range live in its slider cell.
 */
#include "platform/ui/Slider.h"

#include <utility>

namespace tsv::ui {

Slider::Slider(const Rect& frame, std::unique_ptr<SliderCell> cell) : Control(frame, std::move(cell)) {}

// Unchecked cast, relying on the constructor's cell type.
SliderCell* Slider::sliderCell() const { return static_cast<SliderCell*>(cell()); }

}  // namespace tsv::ui
