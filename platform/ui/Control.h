#pragma once
// A view that shows a cell and sends the cell's action to its target.
#include <memory>

#include "platform/ui/Cell.h"
#include "platform/ui/View.h"

namespace tsv::ui {

class Control : public View {
public:
    Control(const Rect& frame, std::unique_ptr<Cell> cell);
    ~Control() override;

    Cell* cell() const { return cell_.get(); }
    void setCell(std::unique_ptr<Cell> cell);

    Responder* target() const { return cell_->target(); }
    void setTarget(Responder* target) { cell_->setTarget(target); }
    const Selector& action() const { return cell_->action(); }
    void setAction(const Selector& action) { cell_->setAction(action); }
    int tag() const { return cell_->tag(); }
    void setTag(int tag) { cell_->setTag(tag); }
    bool isContinuous() const { return cell_->isContinuous(); }
    void setContinuous(bool flag) { cell_->setContinuous(flag); }

    double doubleValue() const { return cell_->doubleValue(); }
    float floatValue() const { return cell_->floatValue(); }
    void setDoubleValue(double v);
    void setFloatValue(float v) { setDoubleValue(v); }

    // Sends the cell's action to its target (or along the responder chain).
    bool sendCellAction();

    void drawRect(GraphicsContext& context, const Rect& dirtyRect) override;

private:
    std::unique_ptr<Cell> cell_;
};

}  // namespace tsv::ui
