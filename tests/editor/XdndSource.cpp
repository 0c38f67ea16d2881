/*
 * Acts as the source side of an XDND drag over one X connection. A drop takes ownership of the
 * XdndSelection, then sends enter, position and drop in a row without waiting for replies. The
 * target's answers, including its request for the data, are handled only while pump runs, so a
 * test has to keep calling it. The send method issues single messages instead, for sequences that
 * a full drop does not produce.
 */
#include "tests/editor/XdndSource.h"

#include <X11/Xatom.h>

namespace tsv::editor::test {

XdndSource::XdndSource(Display* display) : display_(display) {
    // Never mapped: it only identifies the source, owns the selection and receives the replies.
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
}

// Uses the display, so the connection must still be open here.
XdndSource::~XdndSource() { vanish(); }

void XdndSource::vanish() {
    // The messages sent after this still name the window, as a late one from a source
    // that exited does.
    if (!gone_) XDestroyWindow(display_, window_);
    gone_ = true;
    // Waits until the server has handled the destruction, so the window is really gone when this
    // returns.
    XSync(display_, False);
}

void XdndSource::send(::Window target, const char* type, int x, int y, bool typeList) {
    const std::string name = type;
    if (name == "XdndEnter") {
        const Atom uri = XInternAtom(display_, "text/uri-list", False);
        // The top byte holds the protocol version and bit 0 says that the types are listed on the
        // source window: 0x05000000 without the list, 0x05000001 with it.
        message(target, XInternAtom(display_, type, False), (5L << 24) | (typeList ? 1 : 0), static_cast<long>(uri), 0, 0);
    } else if (name == "XdndPosition") {
        int rootX = 0, rootY = 0;
        ::Window child = 0;
        XTranslateCoordinates(display_, target, DefaultRootWindow(display_), x, y, &rootX, &rootY, &child);
        // XDND wants root coordinates packed in one value, x in the upper 16 bits and y in the
        // lower: (100, 40) becomes 6553640.
        message(target, XInternAtom(display_, type, False), 0, (static_cast<long>(rootX) << 16) | rootY, CurrentTime,
                static_cast<long>(XInternAtom(display_, "XdndActionCopy", False)));
    } else {
        message(target, XInternAtom(display_, type, False), 0, CurrentTime, 0, 0);
    }
    XFlush(display_);
}

bool XdndSource::isAware(::Window target) const {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool ok = XGetWindowProperty(display_, target, XInternAtom(display_, "XdndAware", False), 0, 1, False, XA_ATOM,
                                       &actual, &format, &count, &after, &data) == Success && data != nullptr && count == 1;
    // Xlib returns 32-bit property items as longs, even where a long has 64 bits.
    long version = ok ? *reinterpret_cast<long*>(data) : 0;
    if (data) XFree(data);
    return ok && version >= 5;
}

void XdndSource::message(::Window target, Atom type, long l1, long l2, long l3, long l4) {
    XClientMessageEvent m{};
    m.type = ClientMessage;
    m.display = display_;
    m.window = target;
    m.message_type = type;
    m.format = 32;
    // Every XDND message from a source names its window first; the target sends its replies there.
    m.data.l[0] = static_cast<long>(window_);
    m.data.l[1] = l1;
    m.data.l[2] = l2;
    m.data.l[3] = l3;
    m.data.l[4] = l4;
    // With an empty event mask the event goes to the client that created the target window.
    XSendEvent(display_, target, False, NoEventMask, reinterpret_cast<XEvent*>(&m));
}

void XdndSource::drop(::Window target, int x, int y, const std::string& uriList) {
    data_ = uriList;
    // The data and the ownership come before the messages, because the target may ask for the
    // selection as soon as it sees them.
    XSetSelectionOwner(display_, XInternAtom(display_, "XdndSelection", False), window_, CurrentTime);
    const Atom uri = XInternAtom(display_, "text/uri-list", False);
    message(target, XInternAtom(display_, "XdndEnter", False), 5L << 24, static_cast<long>(uri), 0, 0);
    int rootX = 0, rootY = 0;
    ::Window child = 0;
    XTranslateCoordinates(display_, target, DefaultRootWindow(display_), x, y, &rootX, &rootY, &child);
    message(target, XInternAtom(display_, "XdndPosition", False), 0, (static_cast<long>(rootX) << 16) | rootY, CurrentTime,
            static_cast<long>(XInternAtom(display_, "XdndActionCopy", False)));
    message(target, XInternAtom(display_, "XdndDrop", False), 0, CurrentTime, 0, 0);
    XFlush(display_);
}

bool XdndSource::pump() {
    // Handles only what has already arrived and never blocks, so false means "not yet".
    while (XPending(display_) > 0) {
        XEvent e;
        XNextEvent(display_, &e);
        if (e.type == SelectionRequest) {
            const XSelectionRequestEvent& r = e.xselectionrequest;
            XSelectionEvent reply{};
            reply.type = SelectionNotify;
            reply.display = display_;
            reply.requestor = r.requestor;
            reply.selection = r.selection;
            reply.target = r.target;
            reply.time = r.time;
            reply.property = r.property;
            // The data must be in the property before the notify is sent, since the requestor
            // reads it on that event.
            XChangeProperty(display_, r.requestor, r.property, r.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data_.data()), static_cast<int>(data_.size()));
            XSendEvent(display_, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
            XFlush(display_);
        } else if (e.type == ClientMessage) {
            const Atom type = e.xclient.message_type;
            // Bit 0 of the second value is the target's acceptance, in XdndStatus for the position
            // and in XdndFinished for the drop itself.
            if (type == XInternAtom(display_, "XdndStatus", False)) statusAccepted_ = (e.xclient.data.l[1] & 1) != 0;
            if (type == XInternAtom(display_, "XdndFinished", False)) {
                finished_ = true;
                accepted_ = (e.xclient.data.l[1] & 1) != 0;
            }
        }
    }
    return finished_;
}

}  // namespace tsv::editor::test
