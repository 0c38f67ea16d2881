#pragma once
// One connection to the X server, shared by the windows of an editor. It hands each
// event to the window it belongs to.
#include <X11/Xlib.h>

#include <map>
#include <memory>
#include <string>

namespace tsv::ui {

class X11EventSink {
public:
    virtual ~X11EventSink() = default;
    virtual void handleXEvent(XEvent& event) = 0;
};

class X11Connection {
public:
    // Opens the display named by the argument, or by DISPLAY when it is empty;
    // null when no server answers.
    static std::unique_ptr<X11Connection> open(const std::string& name = "");
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    Display* display() const { return display_; }
    int screen() const { return DefaultScreen(display_); }
    ::Window root() const { return RootWindow(display_, screen()); }
    Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

    void add(::Window window, X11EventSink* sink) { sinks_[window] = sink; }
    void remove(::Window window) { sinks_.erase(window); }
    // Dispatches every event already queued, without waiting.
    void processPendingEvents();

private:
    explicit X11Connection(Display* display) : display_(display) {}
    Display* display_;
    std::map<::Window, X11EventSink*> sinks_;
};

}  // namespace tsv::ui
