/*
 * Finds the visible part of the document by converting two opposite corners of the bounds.
 */
#include "platform/ui/ClipView.h"

#include <algorithm>
#include <cmath>

namespace tsv::ui {

Rect ClipView::documentVisibleRect() const {
    if (document_ == nullptr) return Rect{};
    const Rect& b = bounds();
    const Point a = document_->convertPointFromView(b.origin, this);
    const Point c = document_->convertPointFromView(Point{b.maxX(), b.maxY()}, this);
    // A flipped document swaps the corners' order: y values 100 and 40 give origin 40, height 60.
    const Rect visible{std::min(a.x, c.x), std::min(a.y, c.y), std::abs(c.x - a.x), std::abs(c.y - a.y)};
    return intersectionRect(visible, document_->bounds());
}

}  // namespace tsv::ui
