/*
 * Implements a tree of views, each owning its subviews, with coordinates, drawing, hit testing and
 * event defaults. A point passes between a view and its parent through toSuperview() and
 * fromSuperview(), and displayInContext() applies the same mapping to cairo. Window membership
 * spreads down the tree from setWindow(), while unhandled scrolling and actions travel up it.
 * Changes set a dirty flag and notify the window if there is one.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"

namespace tsv::ui {

View::View(const Rect& frame) : frame_(frame), bounds_(0.0, 0.0, frame.size.width, frame.size.height) {}

View::~View() = default;

void View::setFrame(const Rect& frame) {
    frame_ = frame;
    // The bounds keep their origin, so a scrolled view stays scrolled when resized.
    bounds_.size = frame.size;
    frameDidChange();
    setNeedsDisplay(true);
    if (window_) resetCursorRectsOfTree();
}

void View::resetCursorRectsOfTree() {
    resetCursorRects();
    for (auto& v : subviews_) v->resetCursorRectsOfTree();
}

void View::setFrameSize(const Size& size) { setFrame(Rect{frame_.origin.x, frame_.origin.y, size.width, size.height}); }

void View::setFrameOrigin(const Point& origin) { setFrame(Rect{origin.x, origin.y, frame_.size.width, frame_.size.height}); }

void View::setBoundsOrigin(const Point& origin) {
    bounds_.origin = origin;
    setNeedsDisplay(true);
}

void View::setHidden(bool hidden) {
    hidden_ = hidden;
    // The parent redraws, since a hidden view draws nothing and cannot clear its own area.
    if (superview_) superview_->setNeedsDisplay(true);
}

Window* View::window() const { return window_; }

void View::adoptSubview(std::unique_ptr<View> view) {
    // Set before setWindow(), which runs resetCursorRects(), so overrides already see their
    // parent.
    view->superview_ = this;
    view->setWindow(window_);
    subviews_.push_back(std::move(view));
    setNeedsDisplay(true);
}

// Ownership passes to the caller, so ignoring the result destroys the view. Null means it was not
// a direct subview.
std::unique_ptr<View> View::removeSubview(View* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](const auto& v) { return v.get() == view; });
    if (it == subviews_.end()) return nullptr;
    std::unique_ptr<View> removed = std::move(*it);
    subviews_.erase(it);
    removed->superview_ = nullptr;
    removed->setWindow(nullptr);
    setNeedsDisplay(true);
    return removed;
}

void View::setWindow(Window* window) {
    // Tells the old window while window_ still points to it.
    if (window_ && window_ != window) window_->viewWillLeave(this);
    window_ = window;
    for (auto& v : subviews_) v->setWindow(window);
    if (window_) resetCursorRects();
}

// An explicitly set next responder overrides the default route through the superviews to the
// window.
Responder* View::nextResponder() const {
    if (Responder* next = Responder::nextResponder()) return next;
    if (superview_) return superview_;
    return window_;
}

Point View::toSuperview(Point p) const {
    double lx = p.x - bounds_.origin.x;
    double ly = p.y - bounds_.origin.y;
    const bool superFlipped = superview_ != nullptr && superview_->isFlipped();
    // Only a difference in direction needs mirroring. A flipped view 50 high at y 20 in an
    // unflipped parent maps its y 5 to 50 - 5 + 20 = 65.
    if (isFlipped() != superFlipped) ly = frame_.size.height - ly;
    return Point{frame_.origin.x + lx, frame_.origin.y + ly};
}

// Undoes toSuperview() step by step: 65 - 20 = 45, mirrored to 50 - 45 = 5.
Point View::fromSuperview(Point p) const {
    double lx = p.x - frame_.origin.x;
    double ly = p.y - frame_.origin.y;
    const bool superFlipped = superview_ != nullptr && superview_->isFlipped();
    if (isFlipped() != superFlipped) ly = frame_.size.height - ly;
    return Point{lx + bounds_.origin.x, ly + bounds_.origin.y};
}

// A null source means the point is already in the coordinates outside the topmost view. Both views
// must share that root for the result to make sense.
Point View::convertPointFromView(Point p, const View* from) const {
    // Up to the window from the source view, then down to this view.
    for (const View* v = from; v != nullptr; v = v->superview_) p = v->toSuperview(p);
    std::vector<const View*> chain;
    for (const View* v = this; v != nullptr; v = v->superview_) chain.push_back(v);
    // The chain was gathered from this view upward, so it is walked backwards to descend from the
    // root.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->fromSuperview(p);
    return p;
}

Point View::convertPointToView(Point p, const View* to) const {
    for (const View* v = this; v != nullptr; v = v->superview_) p = v->toSuperview(p);
    if (to == nullptr) return p;
    return to->convertPointFromView(p, nullptr);
}

Rect View::convertRectToView(const Rect& r, const View* to) const {
    const Point a = convertPointToView(r.origin, to);
    const Point b = convertPointToView(Point{r.maxX(), r.maxY()}, to);
    // A flip can swap which corner is lower, so the origin is taken from the minima and the size
    // from absolute differences.
    return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

View* View::hitTest(Point pointInSuperview) {
    if (hidden_) return nullptr;
    if (!pointInRect(pointInSuperview, frame_)) return nullptr;
    const Point local = fromSuperview(pointInSuperview);
    // Later subviews are drawn on top, so they are tested first.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        if (View* hit = (*it)->hitTest(local)) return hit;
    }
    return this;
}

void View::setNeedsDisplay(bool flag) {
    needsDisplay_ = flag;
    if (flag && window_) window_->setViewsNeedDisplay(true);
}

void View::drawRect(GraphicsContext&, const Rect&) {}

void View::displayInContext(GraphicsContext& context) {
    if (hidden_) return;
    cairo_t* cr = context.cairo();
    context.saveGState();
    cairo_translate(cr, frame_.origin.x, frame_.origin.y);
    const bool superFlipped = superview_ != nullptr && superview_->isFlipped();
    if (isFlipped() != superFlipped) {
        // Moving up by the height and negating y sends local y to height - y, as in toSuperview().
        cairo_translate(cr, 0.0, frame_.size.height);
        cairo_scale(cr, 1.0, -1.0);
    }
    cairo_translate(cr, -bounds_.origin.x, -bounds_.origin.y);
    // cairo's save does not cover the path, so a leftover one would otherwise join the clip.
    cairo_new_path(cr);
    cairo_rectangle(cr, bounds_.origin.x, bounds_.origin.y, bounds_.size.width, bounds_.size.height);
    cairo_clip(cr);
    drawRect(context, bounds_);
    needsDisplay_ = false;
    // Drawn inside this view's transform and clip, so children cover their parent but cannot spill
    // outside it.
    for (auto& v : subviews_) v->displayInContext(context);
    context.restoreGState();
}

void View::mouseDown(const Event&) {}
void View::mouseDragged(const Event&) {}
void View::mouseUp(const Event&) {}
void View::keyDown(const Event&) {}

void View::scrollWheel(const Event& event) {
    if (superview_) superview_->scrollWheel(event);
}

void View::mouseEntered(const Event&) {}

void View::mouseExited(const Event&) {}

void View::rightMouseDown(const Event& event) {
    std::unique_ptr<Menu> menu = menuForEvent(event);
    // Without a window the menu is simply dropped.
    if (menu && window_) window_->popUpContextMenu(std::move(menu), event, this);
}

std::unique_ptr<Menu> View::menuForEvent(const Event&) { return nullptr; }

void View::resetCursorRects() {}

void View::discardCursorRects() {
    cursorRects_.clear();
    if (window_) window_->cursorRectsChanged();
}

// Appends, so rectangles from an earlier pass stay until discardCursorRects() empties the list.
void View::addCursorRect(const Rect& rect, Cursor cursor) {
    cursorRects_.push_back(CursorRect{rect, cursor});
    if (window_) window_->cursorRectsChanged();
}

bool View::sendAction(const Selector& action, Responder* target) {
    Responder* start = this;
    // An action without a target starts at the window's first responder, if it has one, rather
    // than at this view, which is still the sender.
    if (window_ && window_->firstResponder()) start = window_->firstResponder();
    return Responder::sendAction(action, target, this, start);
}

}  // namespace tsv::ui
