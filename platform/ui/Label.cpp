/*
 * Draws one line of text inside the bounds, placed by its measured width.
 */
#include "platform/ui/Label.h"

#include <utility>

#include "platform/ui/GraphicsContext.h"

namespace tsv::ui {

Label::Label(const Rect& frame, std::string text) : View(frame), text_(std::move(text)) {}

void Label::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    setNeedsDisplay(true);
}

void Label::drawRect(GraphicsContext& context, const Rect&) {
    const Rect& b = bounds();
    const double w = GraphicsContext::textWidth(text_, fontSize_, bold_);
    double x = b.minX() + 2.0;
    if (alignment_ == Alignment::Right) x = b.maxX() - 2.0 - w;
    // With bounds 100 wide from 0 and text 40 wide, centred text starts at 30 and right-aligned
    // text at 58.
    if (alignment_ == Alignment::Center) x = b.minX() + (b.width() - w) * 0.5;
    // Takes 0.7 of the font size as the text's height: 20 high at size 10 gives baseline 6.5.
    const double baseline = b.minY() + (b.height() - fontSize_ * 0.7) * 0.5;
    context.setCompositingOperation(CompositingOperation::SourceOver);
    context.setColor(color_);
    context.drawText(text_, Point{x, baseline}, fontSize_, bold_);
}

}  // namespace tsv::ui
