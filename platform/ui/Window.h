#pragma once
// A window's content, independent of the window system: it holds the view tree,
// dispatches events to the views, follows the first responder, the cursor
// rectangles, a pending context menu and the periodic events of a tracking loop.
// A window-system window (X11Window) feeds it events and draws it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Clock.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Event.h"
#include "platform/ui/EventTracker.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/PeriodicEvents.h"
#include "platform/ui/Responder.h"
#include "platform/ui/SteadyClock.h"

namespace tsv::ui {

class GraphicsContext;
class Image;
class Menu;
class MenuItem;
class View;

class Window : public Responder {
public:
    // The clock paces periodic events; it must outlive the window.
    Window(const Size& contentSize, const Clock& clock);
    explicit Window(const Size& contentSize);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Content.
    View* contentView() const { return content_.get(); }
    template <class T>
    T* setContentView(std::unique_ptr<T> view) {
        T* raw = view.get();
        installContentView(std::move(view));
        return raw;
    }
    Size contentSize() const { return size_; }
    virtual void setContentSize(const Size& size);

    // The delegate ends the responder chain, after the window itself.
    void setDelegate(Responder* delegate) { setNextResponder(delegate); }

    Responder* firstResponder() const { return firstResponder_; }
    bool makeFirstResponder(Responder* responder);
    // Moves the keyboard focus to the next (or previous) view that can take it, in
    // the order of the view tree; Tab and Shift-Tab call it.
    void selectNextKeyView(bool backward);
    // The view under the pointer when no button is held.
    View* hoverView() const { return hoverView_; }

    // The last pointer position the window learnt of, in window coordinates.
    Point mouseLocationOutsideOfEventStream() const { return mouseLocation_; }

    // Event dispatch.
    void sendEvent(const Event& event);
    void beginTracking(EventTracker* tracker, unsigned mask);
    void endTracking();
    bool isTracking() const { return tracker_ != nullptr; }
    PeriodicEvents& periodicEvents() { return periodic_; }
    const Clock& clock() const { return clock_; }
    // Hands a due periodic event to the tracker; the event loop calls it regularly.
    void deliverPeriodicEvents();

    // Context menus.
    virtual void popUpContextMenu(std::unique_ptr<Menu> menu, const Event& event, View* view);
    Menu* contextMenu() const { return contextMenu_.get(); }
    View* contextMenuView() const { return contextMenuView_; }
    // Sends the item's action (from the view the menu was opened for) and closes the menu.
    bool performMenuItem(MenuItem* item);
    virtual void closeContextMenu();

    // Files dropped on the window (paths, at a window point); the handler answers
    // whether it took them.
    using FileDropHandler = std::function<bool(Point, const std::vector<std::string>&)>;
    void setFileDropHandler(FileDropHandler handler) { fileDrop_ = std::move(handler); }
    bool dropFiles(Point windowPoint, const std::vector<std::string>& paths);

    // Cursors.
    Cursor cursorAt(Point windowPoint) const;
    Cursor currentCursor() const { return cursor_; }
    void cursorRectsChanged();

    // Drawing.
    void setViewsNeedDisplay(bool flag) { needsDisplay_ = flag; }
    bool viewsNeedDisplay() const { return needsDisplay_; }
    // Draws the whole content into a context whose user space is the window's
    // coordinates.
    void drawInto(GraphicsContext& context);
    // The content drawn at scale device pixels per point.
    std::unique_ptr<Image> renderImage(double scale = 1.0);

    // Forgets every reference to a view that leaves the window.
    void viewWillLeave(View* view);

protected:
    virtual void cursorDidChange(Cursor) {}

private:
    void installContentView(std::unique_ptr<View> view);
    void updateCursor();
    void updateHover(const Event& event);

    SteadyClock ownClock_;
    const Clock& clock_;
    Size size_;
    std::unique_ptr<View> content_;
    Responder* firstResponder_ = nullptr;
    View* mouseView_ = nullptr;
    View* hoverView_ = nullptr;
    FileDropHandler fileDrop_;
    EventTracker* tracker_ = nullptr;
    unsigned trackingMask_ = 0;
    PeriodicEvents periodic_;
    Point mouseLocation_;
    std::unique_ptr<Menu> contextMenu_;
    View* contextMenuView_ = nullptr;
    Cursor cursor_ = Cursor::Arrow;
    bool needsDisplay_ = true;
};

}  // namespace tsv::ui
