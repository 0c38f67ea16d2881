#pragma once
// A view that fills its bounds with one colour: a window's background.
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace tsv::ui {

class ColorView : public View {
public:
    ColorView(const Rect& frame, const Color& color) : View(frame), color_(color) {}
    void drawRect(GraphicsContext& context, const Rect& dirtyRect) override;

private:
    Color color_;
};

}  // namespace tsv::ui
