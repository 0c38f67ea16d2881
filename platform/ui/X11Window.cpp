#include "platform/ui/X11Window.h"

#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>

#include <utility>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/Menu.h"
#include "platform/ui/X11ContextMenu.h"

namespace tsv::ui {

X11Window::X11Window(X11Connection& connection, ::Window parent, const Size& size, const std::string& title,
                     const Clock& clock)
    : Window(size, clock), connection_(connection), topLevel_(parent == 0) {
    Display* d = connection_.display();
    XSetWindowAttributes attrs{};
    attrs.background_pixel = WhitePixel(d, connection_.screen());
    attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                       StructureNotifyMask | EnterWindowMask;
    window_ = XCreateWindow(d, topLevel_ ? connection_.root() : parent, 0, 0,
                            static_cast<unsigned>(size.width), static_cast<unsigned>(size.height), 0, CopyFromParent,
                            InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attrs);
    connection_.add(window_, this);
    // The size hints also on a window embedded in a host's: Gtk and Qt hosts size
    // their socket or container from the embedded window's minimum and base size.
    XSizeHints hints{};
    hints.flags = PMinSize | PBaseSize;
    hints.min_width = hints.base_width = static_cast<int>(size.width);
    hints.min_height = hints.base_height = static_cast<int>(size.height);
    if (topLevel_) {
        XStoreName(d, window_, title.c_str());
        deleteWindow_ = connection_.atom("WM_DELETE_WINDOW");
        XSetWMProtocols(d, window_, &deleteWindow_, 1);
        hints.flags |= PMaxSize;
        hints.max_width = hints.min_width;
        hints.max_height = hints.min_height;
    }
    XSetWMNormalHints(d, window_, &hints);
    const unsigned shapes[5] = {XC_left_ptr, XC_sb_h_double_arrow, XC_sb_v_double_arrow, XC_fleur, XC_hand2};
    for (int i = 0; i < 5; ++i) xcursors_[i] = XCreateFontCursor(d, shapes[i]);
}

namespace {
int ignoreXError(Display*, XErrorEvent*) { return 0; }
}  // namespace

X11Window::~X11Window() {
    menuWindows_.reset();
    retiredMenu_.reset();
    Display* d = connection_.display();
    connection_.remove(window_);
    // A host may destroy the parent window (and with it this one) before it closes the
    // editor. The error that destroying it again raises must not reach Xlib's default
    // handler, which would end the host; the host's own handler is put back at once.
    XSync(d, False);
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    if (!destroyed_) XDestroyWindow(d, window_);
    for (::Cursor c : xcursors_) XFreeCursor(d, c);
    XSync(d, False);
    XSetErrorHandler(previous);
}

void X11Window::show() {
    XMapRaised(connection_.display(), window_);
    XFlush(connection_.display());
}

void X11Window::setContentSize(const Size& size) {
    Window::setContentSize(size);
    XResizeWindow(connection_.display(), window_, static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
}

Point X11Window::toWindowPoint(int x, int y) const {
    return Point{static_cast<double>(x), contentSize().height - static_cast<double>(y)};
}

void X11Window::handleXEvent(XEvent& xe) {
    Event e;
    e.timestamp = clock().now();
    switch (xe.type) {
    case DestroyNotify:
        // Taken down with its parent: nothing more is drawn into it.
        if (xe.xdestroywindow.window == window_) destroyed_ = true;
        return;
    case Expose:
        exposed_ = true;
        if (xe.xexpose.count == 0) setViewsNeedDisplay(true);
        return;
    case ClientMessage:
        if (static_cast<Atom>(xe.xclient.data.l[0]) == deleteWindow_ && onClose_) onClose_();   // may destroy this
        return;
    case ButtonPress:
        if (xe.xbutton.button == Button1) e.type = EventType::LeftMouseDown;
        else if (xe.xbutton.button == Button3) e.type = EventType::RightMouseDown;
        else return;
        e.locationInWindow = toWindowPoint(xe.xbutton.x, xe.xbutton.y);
        break;
    case ButtonRelease:
        if (xe.xbutton.button == Button1) e.type = EventType::LeftMouseUp;
        else if (xe.xbutton.button == Button3) e.type = EventType::RightMouseUp;
        else return;
        e.locationInWindow = toWindowPoint(xe.xbutton.x, xe.xbutton.y);
        break;
    case MotionNotify:
        e.type = (xe.xmotion.state & Button1Mask) ? EventType::LeftMouseDragged : EventType::MouseMoved;
        e.locationInWindow = toWindowPoint(xe.xmotion.x, xe.xmotion.y);
        break;
    case EnterNotify:
        e.type = EventType::MouseMoved;
        e.locationInWindow = toWindowPoint(xe.xcrossing.x, xe.xcrossing.y);
        break;
    case KeyPress: {
        char text[16] = {};
        KeySym sym = 0;
        const int n = XLookupString(&xe.xkey, text, sizeof text - 1, &sym, nullptr);
        e.type = EventType::KeyDown;
        e.characters.assign(text, n > 0 ? static_cast<std::size_t>(n) : 0u);
        e.keySymbol = static_cast<unsigned>(sym);
        e.locationInWindow = mouseLocationOutsideOfEventStream();
        break;
    }
    default: return;
    }
    sendEvent(e);
}

void X11Window::update() {
    retiredMenu_.reset();
    deliverPeriodicEvents();
    if (exposed_ && !destroyed_ && viewsNeedDisplay()) redraw();
}

void X11Window::redraw() {
    Display* d = connection_.display();
    const int w = static_cast<int>(contentSize().width);
    const int h = static_cast<int>(contentSize().height);
    // Draw off screen first, then copy in one go, so the window never flickers.
    std::unique_ptr<Image> frame = renderImage();
    if (!frame) return;
    cairo_surface_t* surface = cairo_xlib_surface_create(d, window_, DefaultVisual(d, connection_.screen()), w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, frame->surface(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    XFlush(d);
}

std::unique_ptr<Image> X11Window::captureScreen() const {
    Display* d = connection_.display();
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(d, window_, &attrs)) return nullptr;
    auto image = Image::create(attrs.width, attrs.height);
    if (!image) return nullptr;
    cairo_surface_t* source = cairo_xlib_surface_create(d, window_, attrs.visual, attrs.width, attrs.height);
    cairo_t* cr = cairo_create(image->surface());
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(source);
    cairo_surface_flush(image->surface());
    return image;
}

void X11Window::popUpContextMenu(std::unique_ptr<Menu> menu, const Event& event, View* view) {
    if (menuWindows_) {
        menuWindows_->dismiss();
        retiredMenu_ = std::move(menuWindows_);
    }
    Window::popUpContextMenu(std::move(menu), event, view);
    Menu* m = contextMenu();
    if (m == nullptr) return;
    int rootX = 0, rootY = 0;
    ::Window child = 0;
    const int x = static_cast<int>(event.locationInWindow.x);
    const int y = static_cast<int>(contentSize().height - event.locationInWindow.y);
    XTranslateCoordinates(connection_.display(), window_, connection_.root(), x, y, &rootX, &rootY, &child);
    menuWindows_ = std::make_unique<X11ContextMenu>(
        connection_, *m, rootX, rootY, [this](MenuItem* item) { performMenuItem(item); },
        [this]() { closeContextMenu(); });
}

void X11Window::closeContextMenu() {
    // The menu may be closing from inside one of its own event handlers: it is
    // destroyed at the next update, not here.
    if (menuWindows_) {
        menuWindows_->dismiss();
        retiredMenu_ = std::move(menuWindows_);
    }
    Window::closeContextMenu();
}

void X11Window::cursorDidChange(Cursor cursor) {
    if (destroyed_) return;
    XDefineCursor(connection_.display(), window_, xcursors_[static_cast<int>(cursor)]);
    XFlush(connection_.display());
}

}  // namespace tsv::ui
