/*
 * Turns the page's blocks into positioned fragments at each layout, then draws, hit-tests and sets
 * cursors from that one list, so what is seen and what can be clicked agree. The constructor and
 * each frame change rebuild the list. Coordinates grow upward, so lines are placed by counting
 * down from the top of the bounds.
 */
#include "editor/AboutTextView.h"

#include <utility>

#include "platform/ui/GraphicsContext.h"

namespace tsv::editor {

using ui::Point;
using ui::Rect;

AboutTextView::AboutTextView(const Rect& frame, AboutPageText page, LinkHandler onLink)
    : View(frame), page_(std::move(page)), onLink_(std::move(onLink)) {
    layout();
}

void AboutTextView::layout() {
    fragments_.clear();
    constexpr double margin = 18.0;
    const double right = bounds().width() - margin;
    double top = bounds().height() - margin;   // y of the current line's top

    for (const AboutPageText::Block& block : page_.blocks()) {
        double size = 13.0;
        bool bold = false;
        double indent = 0.0;
        double before = 6.0;
        switch (block.kind) {
        case AboutPageText::BlockKind::Heading1: size = 22.0; bold = true; before = 0.0; break;
        case AboutPageText::BlockKind::Heading2: size = 15.0; bold = true; before = 10.0; break;
        case AboutPageText::BlockKind::ListItem: indent = 16.0; before = 2.0; break;
        case AboutPageText::BlockKind::Paragraph: break;
        }
        top -= before;
        const double lineHeight = size * 1.35;
        double x = margin + indent;
        double baseline = top - size;
        if (block.kind == AboutPageText::BlockKind::ListItem)
            fragments_.push_back(Fragment{"\xE2\x80\xA2", "", Rect{margin + 4.0, baseline - size * 0.25, 8.0, size * 1.2}, size, false});
        for (const AboutPageText::Run& run : block.runs) {
            // Break the run into words and wrap them at the right margin.
            std::size_t pos = 0;
            while (pos < run.text.size()) {
                std::size_t end = run.text.find(' ', pos);
                // The space stays with the word before it, so "a b" gives "a " and "b" and the
                // widths add up without a separate gap.
                end = end == std::string::npos ? run.text.size() : end + 1;
                const std::string word = run.text.substr(pos, end - pos);
                pos = end;
                const double w = ui::GraphicsContext::textWidth(word, size, bold);
                // A word wider than the line stays at the line's start and runs past the margin;
                // without the second test it would leave an empty line above it.
                if (x + w > right && x > margin + indent) {
                    x = margin + indent;
                    baseline -= lineHeight;
                }
                // Words of one link that touch on the same line grow a single fragment, which
                // gives one underline and one cursor rectangle; plain words keep a fragment each.
                if (!fragments_.empty() && fragments_.back().href == run.href && !run.href.empty() &&
                    fragments_.back().rect.minY() == baseline - size * 0.25 && fragments_.back().rect.maxX() == x) {
                    fragments_.back().text += word;
                    fragments_.back().rect.size.width += w;
                } else {
                    fragments_.push_back(Fragment{word, run.href, Rect{x, baseline - size * 0.25, w, size * 1.2}, size, bold});
                }
                x += w;
            }
        }
        // Makes each line take its full height: a one-line paragraph of size 13 has its baseline
        // 13 below top, and the remaining 4.55 of its 17.55 goes under it.
        top = baseline - (lineHeight - size);
    }
    resetCursorRects();
    setNeedsDisplay(true);
}

std::string AboutTextView::linkAt(Point p) const {
    for (const Fragment& f : fragments_) {
        if (!f.href.empty() && ui::pointInRect(p, f.rect)) return f.href;
    }
    return {};
}

void AboutTextView::drawRect(ui::GraphicsContext& context, const Rect&) {
    context.setCompositingOperation(ui::CompositingOperation::Copy);
    context.setColor(ui::Color{0.957, 0.969, 0.976, 1.0});
    context.fillRect(bounds());
    context.setCompositingOperation(ui::CompositingOperation::SourceOver);
    for (const Fragment& f : fragments_) {
        // Takes back the quarter of the font size by which layout() put the box's bottom below the
        // baseline.
        const double baseline = f.rect.minY() + f.fontSize * 0.25;
        if (f.href.empty()) context.setColor(f.bold ? ui::Color{0.18, 0.37, 0.45, 1.0} : ui::Color{0.13, 0.13, 0.13, 1.0});
        else context.setColor(ui::Color{0.1, 0.44, 0.63, 1.0});
        context.drawText(f.text, Point{f.rect.minX(), baseline}, f.fontSize, f.bold);
        if (!f.href.empty()) context.fillRect(Rect{f.rect.minX(), baseline - 2.0, f.rect.width(), 1.0});
    }
}

void AboutTextView::mouseDown(const ui::Event& event) {
    pressedLink_ = linkAt(convertPointFromView(event.locationInWindow, nullptr));
}

void AboutTextView::mouseUp(const ui::Event& event) {
    const std::string link = linkAt(convertPointFromView(event.locationInWindow, nullptr));
    // Compares targets, not fragments, so a press on one line of a wrapped link and a release on
    // its next line still counts. An empty handler is skipped, since calling an empty
    // std::function throws.
    if (!link.empty() && link == pressedLink_ && onLink_) onLink_(link);
    pressedLink_.clear();
}

void AboutTextView::resetCursorRects() {
    discardCursorRects();
    for (const Fragment& f : fragments_) {
        if (!f.href.empty()) addCursorRect(f.rect, ui::Cursor::PointingHand);
    }
}

}  // namespace tsv::editor
