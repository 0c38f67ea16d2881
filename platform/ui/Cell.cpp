/*
 * Drawing goes through the frame call to the interior hook, which paints nothing by default.
 */
#include "platform/ui/Cell.h"

namespace tsv::ui {

void Cell::drawWithFrame(const Rect& frame, View& controlView, GraphicsContext& context) {
    drawInteriorWithFrame(frame, controlView, context);
}

void Cell::drawInteriorWithFrame(const Rect&, View&, GraphicsContext&) {}

}  // namespace tsv::ui
