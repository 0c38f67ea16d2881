#pragma once
// A small XDND drag source for tests (protocol version 5): it offers a text/uri-list
// to a target window, drops at a point of it and answers the target's request for the
// data, as a file manager does.
#include <X11/Xlib.h>

#include <string>

namespace tsv::editor::test {

class XdndSource {
public:
    explicit XdndSource(Display* display);
    ~XdndSource();
    XdndSource(const XdndSource&) = delete;
    XdndSource& operator=(const XdndSource&) = delete;

    // Whether the window announces XdndAware.
    bool isAware(::Window target) const;
    // Enter, position at (x, y) of the target, drop. Then call pump until finished.
    void drop(::Window target, int x, int y, const std::string& uriList);
    // Handles what arrived; true once the target said XdndFinished.
    bool pump();
    // One XDND message of this type ("XdndEnter", "XdndPosition" at (x, y) of the
    // target, "XdndDrop"), offering text/uri-list; with typeList, an XdndEnter that
    // says the types are listed on the source window.
    void send(::Window target, const char* type, int x = 0, int y = 0, bool typeList = false);
    // The source window goes, as when a file manager exits mid-drag.
    void vanish();
    bool accepted() const { return accepted_; }
    bool statusAccepted() const { return statusAccepted_; }

private:
    void message(::Window target, Atom type, long l1, long l2, long l3, long l4);
    Display* display_;
    ::Window window_ = 0;
    std::string data_;
    bool gone_ = false;
    bool finished_ = false;
    bool accepted_ = false;
    bool statusAccepted_ = false;
};

}  // namespace tsv::editor::test
