/*
 * Reads queued X events and passes them to the sinks registered by window.
 */
#include "platform/ui/X11Connection.h"

namespace tsv::ui {

std::unique_ptr<X11Connection> X11Connection::open(const std::string& name) {
    Display* d = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (d == nullptr) return nullptr;
    return std::unique_ptr<X11Connection>(new X11Connection(d));
}

X11Connection::~X11Connection() { XCloseDisplay(display_); }

void X11Connection::processPendingEvents() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        // Looked up anew for each event, as a handler may add or remove windows; events for
        // unregistered windows are dropped.
        auto it = sinks_.find(event.xany.window);
        if (it != sinks_.end()) it->second->handleXEvent(event);
    }
}

}  // namespace tsv::ui
