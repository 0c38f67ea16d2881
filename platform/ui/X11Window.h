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

    // Device pixels per point. The X window takes the content size times the scale.
    double scale() const { return scale_; }
    void setScale(double scale);
    // Follows the size of the X window: the content keeps its size in points and is
    // drawn at the scale that fits it into the window (resizing, or a host that
    // resizes the parent). The handler hears of every new pixel size.
    void setResizeHandler(std::function<void(int width, int height)> handler) { onResize_ = std::move(handler); }
    // Resizes the X window to a pixel size, as a host's resize request does.
    void resizeToPixels(int width, int height);
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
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
    void pixelSizeChanged(int width, int height);
    // The minimum and base size for hosts and window managers, at the current scale.
    void setSizeHints();
    unsigned modifiersOf(unsigned state) const;
    // XDND, the drag and drop protocol of file managers (version 5).
    void handleXdndMessage(const XClientMessageEvent& message);
    void handleXdndRequest(Atom type, ::Window source, const XClientMessageEvent& message);
    void handleSelection(const XSelectionEvent& event);
    void sendXdndStatus(::Window source, bool accept);
    void sendXdndFinished(::Window source, bool accepted);

    X11Connection& connection_;
    ::Window window_ = 0;
    bool topLevel_ = false;
    bool exposed_ = false;
    bool destroyed_ = false;
    Atom deleteWindow_ = 0;
    Atom wmProtocols_ = 0;
    std::function<void()> onClose_;
    std::unique_ptr<X11ContextMenu> menuWindows_;
    std::unique_ptr<X11ContextMenu> retiredMenu_;
    ::Cursor xcursors_[5] = {};
    ::Window parent_ = 0;
    double scale_ = 1.0;
    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
    std::function<void(int, int)> onResize_;
    // Double clicks.
    double lastPressTime_ = -1.0;
    int lastPressX_ = 0, lastPressY_ = 0;
    // A drag over the window.
    struct Xdnd {
        Atom aware = 0, enter = 0, position = 0, status = 0, leave = 0, drop = 0, finished = 0, selection = 0,
             actionCopy = 0, uriList = 0, property = 0;
        ::Window source = 0;
        bool offersUris = false;
        Point point;
    } xdnd_;
};

}  // namespace tsv::ui
