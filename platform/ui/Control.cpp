/*
 * Ties a view to its cell: values, action and drawing are delegated to the cell, and changes made
 * through the control mark it for redraw.
 */
#include "platform/ui/Control.h"

#include <utility>

#include "platform/ui/SliderCell.h"

namespace tsv::ui {

Control::Control(const Rect& frame, std::unique_ptr<Cell> cell) : View(frame) { setCell(std::move(cell)); }

Control::~Control() = default;

void Control::setCell(std::unique_ptr<Cell> cell) {
    // A null cell becomes a plain Cell, so cell_ is never null and the accessors use it unchecked.
    cell_ = cell ? std::move(cell) : std::make_unique<Cell>();
    if (auto* slider = dynamic_cast<SliderCell*>(cell_.get())) slider->setControlView(this);
    setNeedsDisplay(true);
}

void Control::setDoubleValue(double v) {
    cell_->setDoubleValue(v);
    setNeedsDisplay(true);
}

bool Control::sendCellAction() { return sendAction(cell_->action(), cell_->target()); }

void Control::drawRect(GraphicsContext& context, const Rect&) { cell_->drawWithFrame(bounds(), *this, context); }

}  // namespace tsv::ui
