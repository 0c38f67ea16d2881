#pragma once
// Keeps the X errors that one display's requests raise from reaching the process's
// error handler while it lives. Xlib's default handler ends the process, and a host's
// own may too: a request on a window that another client destroyed (a drag source that
// exited mid-drag, a parent the host already took down) must not end the host. Errors
// of other displays go on to the handler that was installed before. The handler is the
// process's, so a trap lives only around a few requests, on the thread that makes them.
#include <X11/Xlib.h>

namespace tsv::ui {

class X11ErrorTrap {
public:
    // Syncs first, so that errors of earlier requests still reach the previous handler.
    explicit X11ErrorTrap(Display* display);
    // Syncs, so that every error of the trapped requests has arrived, and puts the
    // previous handler back.
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Syncs and tells whether any trapped request failed so far.
    bool failed();

private:
    Display* display_;
    XErrorHandler previousHandler_;
    Display* outerDisplay_;
    int outerErrors_;
};

}  // namespace tsv::ui
