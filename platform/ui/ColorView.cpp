/*
 * Paints the whole bounds with Copy, so a translucent colour replaces what was there instead of
 * blending.
 */
#include "platform/ui/ColorView.h"

#include "platform/ui/GraphicsContext.h"

namespace tsv::ui {

void ColorView::drawRect(GraphicsContext& context, const Rect&) {
    context.setCompositingOperation(CompositingOperation::Copy);
    context.setColor(color_);
    context.fillRect(bounds());
}

}  // namespace tsv::ui
