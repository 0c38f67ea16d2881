/*
 * Routes input events to views, a tracker or the focus order, and keeps the window's pointers into
 * the view tree current. sendEvent notes the pointer position, then lets an active tracker take
 * the event; otherwise it picks the target by hit test, by the view that was pressed or by the
 * first responder. The pointers to responders, views and the tracker are not owned, so
 * viewWillLeave has to run for a view before it is destroyed. The cursor follows from the last
 * pointer position and is frozen during a press or tracking.
 */
#include "platform/ui/Window.h"

#include <functional>
#include <utility>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/Menu.h"
#include "platform/ui/View.h"

namespace tsv::ui {

Window::Window(const Size& contentSize, const Clock& clock) : clock_(clock), size_(contentSize), periodic_(clock_) {
    installContentView(std::make_unique<View>(Rect{0.0, 0.0, contentSize.width, contentSize.height}));
}

// Only a reference to ownClock_ is passed on here; ownClock_ is declared ahead of clock_ and
// periodic_, so it is constructed before periodic_ receives it.
Window::Window(const Size& contentSize) : Window(contentSize, ownClock_) {}

Window::~Window() {
    // Views still in the tree must not call back into a window that is going away.
    tracker_ = nullptr;
    // With tracker_ already null, viewWillLeave cannot go on into endTracking and its cursor
    // update.
    if (content_) content_->setWindow(nullptr);
}

void Window::installContentView(std::unique_ptr<View> view) {
    // The old tree is detached while it still exists, since the assignment below destroys it. The
    // new view gets the window's size, whatever frame it came with.
    if (content_) content_->setWindow(nullptr);
    content_ = std::move(view);
    content_->setFrame(Rect{0.0, 0.0, size_.width, size_.height});
    content_->setWindow(this);
    needsDisplay_ = true;
}

void Window::setContentSize(const Size& size) {
    size_ = size;
    if (content_) content_->setFrame(Rect{0.0, 0.0, size.width, size.height});
    needsDisplay_ = true;
}

// The responder is not asked: the pointer is stored as it is, null included, and the result is
// always true.
bool Window::makeFirstResponder(Responder* responder) {
    firstResponder_ = responder;
    return true;
}

void Window::sendEvent(const Event& event) {
    // Periodic and key events leave the last pointer position alone; deliverPeriodicEvents fills
    // in its own event from it.
    if (event.type != EventType::Periodic && event.type != EventType::KeyDown) mouseLocation_ = event.locationInWindow;
    if (event.type == EventType::MouseMoved && tracker_ == nullptr) updateHover(event);

    // A tracker takes over completely: events outside its mask are dropped, not passed to the
    // views, and the cursor update at the end is skipped.
    if (tracker_ != nullptr) {
        if (trackingMask_ & eventMaskFor(event.type)) tracker_->trackEvent(event);
        return;
    }
    switch (event.type) {
    case EventType::LeftMouseDown: {
        closeContextMenu();
        // The view hit by the press is kept, so drags and the release go to it even when the
        // pointer has left it.
        mouseView_ = content_ ? content_->hitTest(event.locationInWindow) : nullptr;
        if (mouseView_ == nullptr) return;
        if (mouseView_->acceptsFirstResponder()) makeFirstResponder(mouseView_);
        mouseView_->mouseDown(event);
        break;
    }
    case EventType::LeftMouseDragged:
        if (mouseView_) mouseView_->mouseDragged(event);
        break;
    case EventType::LeftMouseUp:
        if (mouseView_) mouseView_->mouseUp(event);
        // Has to be cleared before the updateCursor below, which does nothing while a view is
        // pressed.
        mouseView_ = nullptr;
        break;
    case EventType::RightMouseDown: {
        closeContextMenu();
        View* view = content_ ? content_->hitTest(event.locationInWindow) : nullptr;
        if (view == nullptr) return;
        if (view->acceptsFirstResponder()) makeFirstResponder(view);
        view->rightMouseDown(event);
        break;
    }
    case EventType::KeyDown: {
        constexpr unsigned kTab = 0xff09, kLeftTab = 0xfe20;   // XK_Tab, XK_ISO_Left_Tab
        constexpr unsigned kEscape = 0xff1b;
        // Escape is used up only while a menu is open; otherwise it reaches the first responder's
        // keyDown.
        if (event.keySymbol == kEscape && contextMenu_) {
            closeContextMenu();
            break;
        }
        if (event.keySymbol == kTab || event.keySymbol == kLeftTab) {
            selectNextKeyView(event.keySymbol == kLeftTab || (event.modifierFlags & ShiftKeyMask));
            break;
        }
        // keyDown belongs to View, so a first responder of another kind gets no keys.
        if (auto* view = dynamic_cast<View*>(firstResponder_)) view->keyDown(event);
        break;
    }
    case EventType::ScrollWheel:
        if (View* view = content_ ? content_->hitTest(event.locationInWindow) : nullptr) view->scrollWheel(event);
        break;
    case EventType::MouseMoved:
    case EventType::RightMouseUp:
    case EventType::Periodic:
        break;
    }
    updateCursor();
}

void Window::updateHover(const Event& event) {
    View* now = content_ ? content_->hitTest(event.locationInWindow) : nullptr;
    if (now == hoverView_) return;
    View* before = hoverView_;
    // Set before the handlers run: if mouseExited takes the new view out of the window,
    // viewWillLeave clears hoverView_ and the comparison below then skips mouseEntered.
    hoverView_ = now;
    if (before) before->mouseExited(event);
    if (now && now == hoverView_) now->mouseEntered(event);
}

void Window::selectNextKeyView(bool backward) {
    std::vector<View*> order;
    // Collects the candidates parent first, then subviews in order; a hidden view excludes its
    // whole subtree.
    std::function<void(View&)> collect = [&](View& v) {
        if (v.isHidden()) return;
        if (v.canBecomeKeyView()) order.push_back(&v);
        for (const auto& sub : v.subviews()) collect(*sub);
    };
    if (content_) collect(*content_);
    if (order.empty()) return;
    // order.size() stands for "focus is on none of these"; the search then starts at the first
    // view, or at the last when going backward.
    std::size_t at = order.size();
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] == firstResponder_) at = i;
    std::size_t next;
    // Both directions wrap around. Adding the size before subtracting keeps the unsigned index
    // from going below zero: with three views, backward from 0 gives (0 + 3 - 1) % 3 = 2.
    if (at == order.size()) next = backward ? order.size() - 1 : 0;
    else next = backward ? (at + order.size() - 1) % order.size() : (at + 1) % order.size();
    View* before = dynamic_cast<View*>(firstResponder_);
    makeFirstResponder(order[next]);
    if (before) before->setNeedsDisplay(true);
    order[next]->setNeedsDisplay(true);
}

bool Window::dropFiles(Point windowPoint, const std::vector<std::string>& paths) {
    return fileDrop_ ? fileDrop_(windowPoint, paths) : false;
}

void Window::beginTracking(EventTracker* tracker, unsigned mask) {
    tracker_ = tracker;
    trackingMask_ = mask;
}

void Window::endTracking() {
    tracker_ = nullptr;
    trackingMask_ = 0;
    // The tracker received the button release in place of sendEvent's switch, so the pressed view
    // is forgotten here. Both pointers must be null before updateCursor can act.
    mouseView_ = nullptr;
    updateCursor();
}

void Window::deliverPeriodicEvents() {
    if (tracker_ == nullptr || !(trackingMask_ & PeriodicMask)) return;
    // take is asked only when a tracker wants periodic events.
    if (!periodic_.take()) return;
    Event e;
    e.type = EventType::Periodic;
    e.locationInWindow = mouseLocation_;
    e.timestamp = clock_.now();
    tracker_->trackEvent(e);
}

void Window::popUpContextMenu(std::unique_ptr<Menu> menu, const Event& event, View* view) {
    // What the pointer rests on hears that it left: its tooltip does not stay on top
    // of the menu.
    if (View* hovered = hoverView_) {
        // Once cleared, the next move over the same view counts as a fresh entry.
        hoverView_ = nullptr;
        hovered->mouseExited(event);
    }
    contextMenu_ = std::move(menu);
    contextMenuView_ = view;
}

bool Window::performMenuItem(MenuItem* item) {
    // An item that opens a submenu performs nothing and leaves the menu open.
    if (item == nullptr || item->hasSubmenu()) return false;
    const Selector action = item->action();
    Responder* target = item->target();
    // The action's search starts at the view the menu was opened for, then falls back to the first
    // responder, then to the content view.
    Responder* start = contextMenuView_ ? static_cast<Responder*>(contextMenuView_) : firstResponder_;
    if (start == nullptr) start = content_.get();
    // The menu (and the item) stay alive until the action has been performed.
    const bool done = Responder::sendAction(action, target, item, start);
    closeContextMenu();
    return done;
}

void Window::closeContextMenu() {
    contextMenu_.reset();
    contextMenuView_ = nullptr;
}

Cursor Window::cursorAt(Point windowPoint) const {
    // Views later in the tree lie on top; within a view the first rectangle wins.
    std::function<const View::CursorRect*(const View&)> find = [&](const View& v) -> const View::CursorRect* {
        if (v.isHidden()) return nullptr;
        for (auto it = v.subviews().rbegin(); it != v.subviews().rend(); ++it) {
            if (const auto* hit = find(**it)) return hit;
        }
        // A null view stands for the window, so the point is mapped from window coordinates into
        // this view's own, in which its cursor rectangles are stored.
        const Point local = v.convertPointFromView(windowPoint, nullptr);
        for (const auto& cr : v.cursorRects()) {
            if (pointInRect(local, cr.rect)) return &cr;
        }
        return nullptr;
    };
    if (!content_) return Cursor::Arrow;
    const View::CursorRect* hit = find(*content_);
    return hit ? hit->cursor : Cursor::Arrow;
}

// Evaluates the last known position again, so new rectangles take effect under a pointer that has
// not moved.
void Window::cursorRectsChanged() { updateCursor(); }

void Window::updateCursor() {
    // While a drag goes on the cursor stays as it was at the press.
    if (mouseView_ != nullptr || tracker_ != nullptr) return;
    const Cursor c = cursorAt(mouseLocation_);
    if (c != cursor_) {
        cursor_ = c;
        cursorDidChange(c);
    }
}

void Window::drawInto(GraphicsContext& context) {
    if (content_) content_->displayInContext(context);
    needsDisplay_ = false;
}

std::unique_ptr<Image> Window::renderImage(double scale) {
    // Written as a negation so that NaN falls back to 1 as well as zero and negative scales.
    if (!(scale > 0.0)) scale = 1.0;
    // Adding 0.5 before truncation rounds to the nearest pixel: 101 points at scale 1.5 give
    // 151.5, hence 152 pixels.
    auto image = Image::create(static_cast<int>(size_.width * scale + 0.5), static_cast<int>(size_.height * scale + 0.5));
    if (!image) return nullptr;
    GraphicsContext context = GraphicsContext::forImage(*image);
    // forImage puts the origin at the lower left in device pixels; one point is scale pixels.
    cairo_scale(context.cairo(), scale, scale);
    drawInto(context);
    cairo_surface_flush(image->surface());
    return image;
}

// Handles this one view and does not walk its subviews, so it is needed for each view of a
// departing subtree.
void Window::viewWillLeave(View* view) {
    if (firstResponder_ == view) firstResponder_ = nullptr;
    if (mouseView_ == view) mouseView_ = nullptr;
    if (hoverView_ == view) hoverView_ = nullptr;
    if (contextMenuView_ == view) closeContextMenu();
    // The view may itself be the tracker. The cast gives null for a view that is not one, so the
    // null test keeps that from matching an idle window.
    if (dynamic_cast<EventTracker*>(view) == tracker_ && tracker_ != nullptr) endTracking();
}

}  // namespace tsv::ui
