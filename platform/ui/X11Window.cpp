/*
 * Joins the views of a Window to an X window. Input arrives in handleXEvent, becomes an Event in
 * points and leaves through sendEvent; drawing waits for update, which renders the views to an
 * image and copies it into the window. Size changes meet in pixelSizeChanged, which derives
 * scale_, the factor between points and pixels. A file drop is a conversation kept in xdnd_:
 * enter, position and drop messages, then a SelectionNotify that leads to handleSelection.
 */
#include "platform/ui/X11Window.h"

#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/Menu.h"
#include "platform/ui/FileUriList.h"
#include "platform/ui/Utf8.h"
#include "platform/ui/X11ContextMenu.h"
#include "platform/ui/X11ErrorTrap.h"

namespace tsv::ui {

X11Window::X11Window(X11Connection& connection, ::Window parent, const Size& size, const std::string& title,
                     const Clock& clock)
    : Window(size, clock), connection_(connection), topLevel_(parent == 0), parent_(parent) {
    Display* d = connection_.display();
    XSetWindowAttributes attrs{};
    attrs.background_pixel = WhitePixel(d, connection_.screen());
    attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                       StructureNotifyMask | EnterWindowMask;
    window_ = XCreateWindow(d, topLevel_ ? connection_.root() : parent, 0, 0,
                            static_cast<unsigned>(size.width), static_cast<unsigned>(size.height), 0, CopyFromParent,
                            InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attrs);
    connection_.add(window_, this);
    pixelWidth_ = static_cast<int>(size.width);
    pixelHeight_ = static_cast<int>(size.height);
    if (topLevel_) {
        XStoreName(d, window_, title.c_str());
        deleteWindow_ = connection_.atom("WM_DELETE_WINDOW");
        XSetWMProtocols(d, window_, &deleteWindow_, 1);
    } else {
        // An embedded window follows its parent's size.
        XSelectInput(d, parent, StructureNotifyMask);
        connection_.add(parent, this);
    }
    wmProtocols_ = connection_.atom("WM_PROTOCOLS");
    xdnd_.aware = connection_.atom("XdndAware");
    xdnd_.enter = connection_.atom("XdndEnter");
    xdnd_.position = connection_.atom("XdndPosition");
    xdnd_.status = connection_.atom("XdndStatus");
    xdnd_.leave = connection_.atom("XdndLeave");
    xdnd_.drop = connection_.atom("XdndDrop");
    xdnd_.finished = connection_.atom("XdndFinished");
    xdnd_.selection = connection_.atom("XdndSelection");
    xdnd_.actionCopy = connection_.atom("XdndActionCopy");
    xdnd_.uriList = connection_.atom("text/uri-list");
    xdnd_.property = connection_.atom("TSV_XDND_DATA");
    // Xlib takes format 32 property data as an array of long, also where long has 64 bits, so the
    // version must not be an int.
    const long version = 5;
    XChangeProperty(d, window_, xdnd_.aware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&version), 1);
    setSizeHints();
    // cursorDidChange uses the value of a Cursor as index into xcursors_, so this order has to
    // match the order of the Cursor values.
    const unsigned shapes[5] = {XC_left_ptr, XC_sb_h_double_arrow, XC_sb_v_double_arrow, XC_fleur, XC_hand2};
    for (int i = 0; i < 5; ++i) xcursors_[i] = XCreateFontCursor(d, shapes[i]);
}

X11Window::~X11Window() {
    // The menu windows go first: their callbacks capture this object, and their levels point to
    // the Menu that the base class hands out.
    menuWindows_.reset();
    retiredMenu_.reset();
    Display* d = connection_.display();
    connection_.remove(window_);
    if (parent_ != 0) connection_.remove(parent_);
    // A host may destroy the parent window (and with it this one) before it closes the
    // editor. The error that destroying it again raises must not reach Xlib's default
    // handler, which would end the host; the host's own handler is put back at once.
    X11ErrorTrap trap(d);
    // destroyed_ is set only once the DestroyNotify has been handled; when that event is still in
    // the queue, the window is destroyed a second time and the trap takes the error.
    if (!destroyed_) XDestroyWindow(d, window_);
    for (::Cursor c : xcursors_) XFreeCursor(d, c);
}

void X11Window::show() {
    XMapRaised(connection_.display(), window_);
    XFlush(connection_.display());
}

// The base class gets the size first, because resizeToPixels leads to pixelSizeChanged, which
// divides by contentSize(). Adding 0.5 before the cast rounds to the nearest pixel: 301 points at
// scale 1.5 are 451.5 pixels and become 452.
void X11Window::setContentSize(const Size& size) {
    Window::setContentSize(size);
    resizeToPixels(static_cast<int>(size.width * scale_ + 0.5), static_cast<int>(size.height * scale_ + 0.5));
}

void X11Window::setSizeHints() {
    // Also on a window embedded in a host's: Gtk and Qt hosts size their socket or
    // container from the embedded window's minimum and base size. A window of its own
    // may be made smaller, in its proportions.
    const int w = static_cast<int>(contentSize().width * scale_ + 0.5);
    const int h = static_cast<int>(contentSize().height * scale_ + 0.5);
    XSizeHints hints{};
    hints.flags = PMinSize | PBaseSize;
    hints.base_width = w;
    hints.base_height = h;
    hints.min_width = topLevel_ ? w / 2 : w;
    hints.min_height = topLevel_ ? h / 2 : h;
    // Equal smallest and largest aspect fix the proportions: 400 by 300 points at scale 1.5 give
    // 600:450, with a minimum of 300 by 225 pixels.
    if (topLevel_) {
        hints.flags |= PAspect;
        hints.min_aspect.x = hints.max_aspect.x = w;
        hints.min_aspect.y = hints.max_aspect.y = h;
    }
    XSetWMNormalHints(connection_.display(), window_, &hints);
}

// The test also turns NaN away. scale_ can end slightly below the value asked for, since
// pixelSizeChanged fits it to whole pixels: 401 by 300 points at 1.25 become 501 by 375 pixels,
// and scale_ becomes 501 / 401, about 1.2494.
void X11Window::setScale(double scale) {
    if (!(scale > 0.0)) return;
    scale_ = scale;
    setSizeHints();
    resizeToPixels(static_cast<int>(contentSize().width * scale_ + 0.5),
                   static_cast<int>(contentSize().height * scale_ + 0.5));
}

// X refuses a window of zero width or height. The new size is taken over at once; when the
// ConfigureNotify follows with the same numbers, pixelSizeChanged returns early.
void X11Window::resizeToPixels(int width, int height) {
    if (width < 1 || height < 1) return;
    XResizeWindow(connection_.display(), window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    pixelSizeChanged(width, height);
}

void X11Window::pixelSizeChanged(int width, int height) {
    if (width == pixelWidth_ && height == pixelHeight_) return;
    pixelWidth_ = width;
    pixelHeight_ = height;
    const Size s = contentSize();
    // The smaller ratio lets the whole content fit: 400 by 300 points in a window of 1000 by 600
    // pixels give 2.5 and 2.0, so scale_ becomes 2.0.
    const double fit = std::min(width / s.width, height / s.height);
    if (fit > 0.0) scale_ = fit;
    setViewsNeedDisplay(true);
    if (onResize_) onResize_(width, height);
}

// X counts pixels down from the top edge, views count points up from the bottom edge. At scale 2
// with content 300 points high, pixel (100, 40) becomes point (50, 280).
Point X11Window::toWindowPoint(int x, int y) const {
    return Point{static_cast<double>(x) / scale_, contentSize().height - static_cast<double>(y) / scale_};
}

// Takes Mod1 as the Alternate key and drops the rest of the state, such as lock keys and mouse
// buttons.
unsigned X11Window::modifiersOf(unsigned state) const {
    unsigned flags = 0;
    if (state & ShiftMask) flags |= ShiftKeyMask;
    if (state & ControlMask) flags |= ControlKeyMask;
    if (state & Mod1Mask) flags |= AlternateKeyMask;
    return flags;
}

void X11Window::handleXEvent(XEvent& xe) {
    Event e;
    e.timestamp = clock().now();
    // Of the parent's events only a size change matters. Its DestroyNotify needs no handling, as
    // this window gets one of its own when it goes down with the parent.
    if (parent_ != 0 && xe.xany.window == parent_) {
        if (xe.type == ConfigureNotify) resizeToPixels(xe.xconfigure.width, xe.xconfigure.height);
        return;
    }
    switch (xe.type) {
    case ConfigureNotify:
        if (xe.xconfigure.window == window_) pixelSizeChanged(xe.xconfigure.width, xe.xconfigure.height);
        return;
    case SelectionNotify:
        handleSelection(xe.xselection);
        return;
    case DestroyNotify:
        // Taken down with its parent: nothing more is drawn into it.
        if (xe.xdestroywindow.window == window_) destroyed_ = true;
        return;
    case Expose:
        // exposed_ is never cleared; it keeps update from drawing before the first exposure. X may
        // split an exposure into several events, and a count of zero marks the last.
        exposed_ = true;
        if (xe.xexpose.count == 0) setViewsNeedDisplay(true);
        return;
    case ClientMessage:
        if (xe.xclient.message_type != wmProtocols_) {
            handleXdndMessage(xe.xclient);
            return;
        }
        if (static_cast<Atom>(xe.xclient.data.l[0]) == deleteWindow_ && onClose_) onClose_();   // may destroy this
        return;
    case ButtonPress:
        e.modifierFlags = modifiersOf(xe.xbutton.state);
        e.locationInWindow = toWindowPoint(xe.xbutton.x, xe.xbutton.y);
        // The core protocol reports a wheel notch as press and release of button 4 (up) or 5
        // (down). The press becomes one step and takes no keyboard focus; the release is dropped
        // under ButtonRelease.
        if (xe.xbutton.button == Button4 || xe.xbutton.button == Button5) {
            e.type = EventType::ScrollWheel;
            e.scrollingDeltaY = xe.xbutton.button == Button4 ? 1.0 : -1.0;
            break;
        }
        if (xe.xbutton.button == Button1) {
            e.type = EventType::LeftMouseDown;
            // After a double click lastPressTime_ becomes -1, so a third press starts afresh:
            // presses on one spot at 10.0, 10.2 and 10.3 count 1, 2 and 1. The distance is in
            // pixels, so it does not grow with the scale.
            const bool again = lastPressTime_ >= 0.0 && e.timestamp - lastPressTime_ < 0.4 &&
                               std::abs(xe.xbutton.x - lastPressX_) < 5 && std::abs(xe.xbutton.y - lastPressY_) < 5;
            e.clickCount = again ? 2 : 1;
            lastPressTime_ = again ? -1.0 : e.timestamp;
            lastPressX_ = xe.xbutton.x;
            lastPressY_ = xe.xbutton.y;
        } else if (xe.xbutton.button == Button3) {
            e.type = EventType::RightMouseDown;
        } else {
            return;
        }
        // Keys go to the editor once it has been clicked (hosts that embed it pass
        // the focus on to it, others leave it with their own window).
        XSetInputFocus(connection_.display(), window_, RevertToParent, CurrentTime);
        break;
    case ButtonRelease:
        if (xe.xbutton.button == Button1) e.type = EventType::LeftMouseUp;
        else if (xe.xbutton.button == Button3) e.type = EventType::RightMouseUp;
        else return;
        e.modifierFlags = modifiersOf(xe.xbutton.state);
        e.locationInWindow = toWindowPoint(xe.xbutton.x, xe.xbutton.y);
        break;
    case MotionNotify:
        e.modifierFlags = modifiersOf(xe.xmotion.state);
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
        // XLookupString gives Latin-1 bytes: the text comes from the keysym, as UTF-8.
        const int n = XLookupString(&xe.xkey, text, sizeof text - 1, &sym, nullptr);
        e.type = EventType::KeyDown;
        e.characters = Utf8::keyText(sym, std::string_view(text, n > 0 ? static_cast<std::size_t>(n) : 0u));
        e.keySymbol = static_cast<unsigned>(sym);
        e.modifierFlags = modifiersOf(xe.xkey.state);
        e.locationInWindow = mouseLocationOutsideOfEventStream();
        break;
    }
    default: return;
    }
    sendEvent(e);
}

void X11Window::update() {
    // update runs after event handling, so no handler of the retired menu is on the call stack and
    // it can be deleted. Periodic events go before the display test, so views they mark are drawn
    // in the same call.
    retiredMenu_.reset();
    deliverPeriodicEvents();
    if (exposed_ && !destroyed_ && viewsNeedDisplay()) redraw();
}

void X11Window::redraw() {
    Display* d = connection_.display();
    const int w = pixelWidth_;
    const int h = pixelHeight_;
    // Draw off screen first, then copy in one go, so the window never flickers.
    std::unique_ptr<Image> frame = renderImage(scale_);
    if (!frame) return;
    cairo_surface_t* surface = cairo_xlib_surface_create(d, window_, DefaultVisual(d, connection_.screen()), w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // What the content does not cover (a window of another shape) is the content's grey.
    cairo_set_source_rgb(cr, 0.92, 0.94, 0.95);
    cairo_paint(cr);
    cairo_set_source_surface(cr, frame->surface(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    XFlush(d);
}

// Reads the pixels back from the X server instead of rendering the views, so changes that redraw
// has not copied yet are missing. Returns null when the window cannot be queried or the image
// cannot be made.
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

// An open menu is taken down before the base class receives the new one, since its levels point
// into the old Menu. It is set aside rather than deleted because this call may come from one of
// its own handlers.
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
    // The reverse of toWindowPoint, in whole pixels. Pop-up windows are placed in root
    // coordinates, hence the translation that follows.
    const int x = static_cast<int>(event.locationInWindow.x * scale_);
    const int y = static_cast<int>((contentSize().height - event.locationInWindow.y) * scale_);
    XTranslateCoordinates(connection_.display(), window_, connection_.root(), x, y, &rootX, &rootY, &child);
    menuWindows_ = std::make_unique<X11ContextMenu>(
        connection_, *m, rootX, rootY, [this](MenuItem* item) { performMenuItem(item); },
        [this]() { closeContextMenu(); }, scale_);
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

void X11Window::handleXdndMessage(const XClientMessageEvent& m) {
    const Atom type = m.message_type;
    const auto source = static_cast<::Window>(m.data.l[0]);
    // The source is another client's window, which may be gone by now (a file manager
    // that exited mid-drag): the errors of the requests on it are trapped, and a source
    // that is gone ends the drag.
    X11ErrorTrap trap(connection_.display());
    handleXdndRequest(type, source, m);
    // failed() syncs, so errors of the requests just made are counted by now. A failure on a
    // window other than the current source leaves the running drag alone.
    if (trap.failed() && source == xdnd_.source) xdnd_.source = 0;
}

// Follows one drag at a time. Enter records the source and whether it offers a URI list, position
// stores the point and answers at once, and drop asks for the data; source stays set until that
// arrives in handleSelection.
void X11Window::handleXdndRequest(Atom type, ::Window source, const XClientMessageEvent& m) {
    if (type == xdnd_.enter) {
        xdnd_.source = source;
        xdnd_.offersUris = false;
        if (m.data.l[1] & 1) {
            // More than three types: the source lists them in XdndTypeList.
            Atom actual = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(connection_.display(), source, connection_.atom("XdndTypeList"), 0, 64, False, XA_ATOM,
                                   &actual, &format, &count, &after, &data) == Success && data != nullptr) {
                // Xlib hands format 32 data out as longs, the size of an Atom, so the cast fits.
                // At most 64 types are read.
                const auto* types = reinterpret_cast<const Atom*>(data);
                for (unsigned long i = 0; i < count; ++i)
                    if (types[i] == xdnd_.uriList) xdnd_.offersUris = true;
                XFree(data);
            }
        } else {
            for (int i = 2; i < 5; ++i)
                if (static_cast<Atom>(m.data.l[i]) == xdnd_.uriList) xdnd_.offersUris = true;
        }
    } else if (type == xdnd_.position) {
        if (source != xdnd_.source) return;
        int x = 0, y = 0;
        ::Window child = 0;
        // Both root coordinates are packed into one value, x in the upper 16 bits: 0x012C00C8 is x
        // 300 and y 200. The drop message has no position, so the last point stored here is where
        // the files land.
        const int rootX = static_cast<int>((m.data.l[2] >> 16) & 0xffff);
        const int rootY = static_cast<int>(m.data.l[2] & 0xffff);
        XTranslateCoordinates(connection_.display(), connection_.root(), window_, rootX, rootY, &x, &y, &child);
        xdnd_.point = toWindowPoint(x, y);
        sendXdndStatus(source, xdnd_.offersUris);
    } else if (type == xdnd_.leave) {
        xdnd_.source = 0;
    } else if (type == xdnd_.drop) {
        // A refused drop is answered as well, so that the source can end its side of the drag.
        if (source != xdnd_.source || !xdnd_.offersUris) {
            sendXdndFinished(source, false);
            xdnd_.source = 0;
            return;
        }
        // Asks the selection's owner to write the URI list into a property of this window, as of
        // the time given in the drop message.
        XConvertSelection(connection_.display(), xdnd_.selection, xdnd_.uriList, xdnd_.property, window_,
                          static_cast<Time>(m.data.l[2]));
        XFlush(connection_.display());
    }
}

// A zero source means that no drop is waiting for data. It is cleared before dropFiles runs, and
// the local copy serves for the final answer.
void X11Window::handleSelection(const XSelectionEvent& event) {
    if (event.selection != xdnd_.selection || xdnd_.source == 0) return;
    const ::Window source = xdnd_.source;
    xdnd_.source = 0;
    std::string text;
    if (event.property != None) {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        // The length is counted in units of four bytes: 16384 of them make the 64 KiB.
        unsigned char* data = nullptr;
        // A list of a few file URIs; anything longer than 64 KiB is cut.
        if (XGetWindowProperty(connection_.display(), window_, event.property, 0, 16384, True, AnyPropertyType, &actual,
                               &format, &count, &after, &data) == Success && data != nullptr) {
            if (format == 8) text.assign(reinterpret_cast<const char*>(data), count);
            XFree(data);
        }
    }
    const std::vector<std::string> paths = FileUriList::parse(text);
    // dropFiles is called only with at least one path, but the source is answered in either case.
    // The trap is needed because this method is not reached through handleXdndMessage.
    const bool taken = !paths.empty() && dropFiles(xdnd_.point, paths);
    X11ErrorTrap trap(connection_.display());
    sendXdndFinished(source, taken);
}

// Runs inside the trap of handleXdndMessage. l[2] and l[3] stay zero, an empty rectangle, which
// tells the source to go on sending positions as the pointer moves.
void X11Window::sendXdndStatus(::Window source, bool accept) {
    XClientMessageEvent m{};
    m.type = ClientMessage;
    m.display = connection_.display();
    m.window = source;
    m.message_type = xdnd_.status;
    m.format = 32;
    m.data.l[0] = static_cast<long>(window_);
    m.data.l[1] = accept ? 1 : 0;
    m.data.l[4] = accept ? static_cast<long>(xdnd_.actionCopy) : 0;
    XSendEvent(connection_.display(), source, False, NoEventMask, reinterpret_cast<XEvent*>(&m));
    XFlush(connection_.display());
}

void X11Window::sendXdndFinished(::Window source, bool accepted) {
    XClientMessageEvent m{};
    m.type = ClientMessage;
    m.display = connection_.display();
    m.window = source;
    m.message_type = xdnd_.finished;
    m.format = 32;
    m.data.l[0] = static_cast<long>(window_);
    m.data.l[1] = accepted ? 1 : 0;
    m.data.l[2] = accepted ? static_cast<long>(xdnd_.actionCopy) : 0;
    XSendEvent(connection_.display(), source, False, NoEventMask, reinterpret_cast<XEvent*>(&m));
    XFlush(connection_.display());
}

void X11Window::cursorDidChange(Cursor cursor) {
    // A request on a window that is gone would raise an X error, and no trap is set here.
    if (destroyed_) return;
    XDefineCursor(connection_.display(), window_, xcursors_[static_cast<int>(cursor)]);
    XFlush(connection_.display());
}

}  // namespace tsv::ui
