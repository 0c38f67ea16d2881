#pragma once
// A Window shown in an X11 window: embedded in a parent window (as a plug-in editor
// is) or as a top-level window of its own. It turns X events into view events, draws
// the views through cairo and shows context menus as pop-up windows.
#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Window.h"
#include "platform/ui/X11Connection.h"

namespace tsv::ui {

class X11ContextMenu;

class X11Window : public Window, public X11EventSink {
public:
    // parent 0 makes a top-level window with the given title.
    X11Window(X11Connection& connection, ::Window parent, const Size& size, const std::string& title,
              const Clock& clock);
    ~X11Window() override;

    ::Window xid() const { return window_; }
    X11Connection& connection() const { return connection_; }
    void show();
    void setContentSize(const Size& size) override;
    // Called when the window manager asks a top-level window to close.
    void setCloseHandler(std::function<void()> handler) { onClose_ = std::move(handler); }

    // Draws what needs drawing and hands due periodic events on; call after the
    // connection's events have been processed.
    void update();
    // Copies the window's content as it is now on screen.
    std::unique_ptr<Image> captureScreen() const;

    void handleXEvent(XEvent& event) override;
    void popUpContextMenu(std::unique_ptr<Menu> menu, const Event& event, View* view) override;
    void closeContextMenu() override;

protected:
    void cursorDidChange(Cursor cursor) override;

private:
    Point toWindowPoint(int x, int y) const;
    void redraw();

    X11Connection& connection_;
    ::Window window_ = 0;
    bool topLevel_ = false;
    bool exposed_ = false;
    bool destroyed_ = false;
    Atom deleteWindow_ = 0;
    std::function<void()> onClose_;
    std::unique_ptr<X11ContextMenu> menuWindows_;
    std::unique_ptr<X11ContextMenu> retiredMenu_;
    ::Cursor xcursors_[5] = {};
};

}  // namespace tsv::ui
