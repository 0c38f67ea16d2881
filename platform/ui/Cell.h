#pragma once
// The value, target and action of a control, and how the control is drawn.
#include <string>

#include "platform/ui/Geometry.h"
#include "platform/ui/Object.h"
#include "platform/ui/Responder.h"

namespace tsv::ui {

class GraphicsContext;
class View;

class Cell : public Object {
public:
    ~Cell() override = default;

    Responder* target() const { return target_; }
    void setTarget(Responder* target) { target_ = target; }
    const Selector& action() const { return action_; }
    void setAction(const Selector& action) { action_ = action; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool flag) { continuous_ = flag; }
    // The name of an image the cell shows; the cells here keep it but draw none.
    const std::string& image() const { return image_; }
    void setImage(const std::string& image) { image_ = image; }

    virtual double doubleValue() const { return value_; }
    virtual void setDoubleValue(double value) { value_ = value; }
    float floatValue() const { return static_cast<float>(doubleValue()); }
    void setFloatValue(float value) { setDoubleValue(value); }

    virtual Rect drawingRectForBounds(const Rect& bounds) const { return bounds; }
    virtual void drawWithFrame(const Rect& frame, View& controlView, GraphicsContext& context);
    virtual void drawInteriorWithFrame(const Rect& frame, View& controlView, GraphicsContext& context);

private:
    Responder* target_ = nullptr;
    Selector action_;
    int tag_ = 0;
    bool continuous_ = false;
    std::string image_;
    double value_ = 0.0;
};

}  // namespace tsv::ui
