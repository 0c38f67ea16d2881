/*
 * Sizes a box to its text, places it inside the superview and paints it. showText() and drawRect()
 * both split the stored text through lines(), so the measured height and the painted lines agree.
 */
#include "editor/ToolTipView.h"

#include <algorithm>

#include "platform/ui/GraphicsContext.h"

namespace tsv::editor {

ToolTipView::ToolTipView() : View(ui::Rect{0.0, 0.0, 10.0, 10.0}) { setHidden(true); }

std::vector<std::string> ToolTipView::lines() const {
    std::vector<std::string> out;
    std::size_t start = 0;
    // The `<=` lets a text end in an empty line: "a\n" gives "a" and "", and an empty text gives
    // one empty line.
    while (start <= text_.size()) {
        const std::size_t end = std::min(text_.find('\n', start), text_.size());
        out.push_back(text_.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

void ToolTipView::showText(const std::string& text, ui::Point near) {
    text_ = text;
    double widest = 0.0;
    const std::vector<std::string> ls = lines();
    for (const std::string& l : ls) widest = std::max(widest, ui::GraphicsContext::textWidth(l, kFontSize));
    const double w = widest + 12.0;
    const double h = static_cast<double>(ls.size()) * kLineHeight + 6.0;
    double x = near.x, y = near.y;
    if (const ui::View* parent = superview()) {
        const ui::Rect& pb = parent->bounds();
        // The inner max keeps the upper limit from falling below the lower one, which std::clamp
        // requires; a box too large for the superview sits at its low edge plus 2.
        x = std::clamp(x, pb.minX() + 2.0, std::max(pb.minX() + 2.0, pb.maxX() - w - 2.0));
        y = std::clamp(y, pb.minY() + 2.0, std::max(pb.minY() + 2.0, pb.maxY() - h - 2.0));
    }
    setFrame(ui::Rect{x, y, w, h});
    setHidden(false);
    setNeedsDisplay(true);
}

void ToolTipView::hide() {
    if (isHidden()) return;
    setHidden(true);
    if (superview()) superview()->setNeedsDisplay(true);
}

void ToolTipView::drawRect(ui::GraphicsContext& context, const ui::Rect&) {
    const ui::Rect& b = bounds();
    context.setCompositingOperation(ui::CompositingOperation::SourceOver);
    context.setColor(ui::Color{1.0, 0.98, 0.85, 0.97});
    context.fillRect(b);
    context.setColor(ui::Color{0.45, 0.45, 0.35, 1.0});
    context.applyState();
    cairo_set_line_width(context.cairo(), 1.0);
    cairo_rectangle(context.cairo(), b.minX() + 0.5, b.minY() + 0.5, b.width() - 1.0, b.height() - 1.0);
    cairo_stroke(context.cairo());
    context.setColor(ui::Color::black());
    const std::vector<std::string> ls = lines();
    for (std::size_t i = 0; i < ls.size(); ++i) {
        // Lines run downward from the top: with two lines the box is 34 high and the baselines lie
        // at 21 and 7.
        const double baseline = b.maxY() - 3.0 - (static_cast<double>(i) + 1.0) * kLineHeight + 4.0;
        context.drawText(ls[i], ui::Point{b.minX() + 6.0, baseline}, kFontSize);
    }
}

}  // namespace tsv::editor
