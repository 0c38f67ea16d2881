/*
 * Traps nest through the file's variables: a new trap keeps the outer trap's display and count in
 * its own members and counts from zero, and its destructor puts them back, so traps must end in
 * the reverse order of their start.
 */
#include "platform/ui/X11ErrorTrap.h"

namespace tsv::ui {

namespace {

// The trap that is active (the innermost one), and the handler installed before the
// outermost one.
Display* trappedDisplay = nullptr;
int trappedErrors = 0;
XErrorHandler handlerBefore = nullptr;

int trapError(Display* display, XErrorEvent* event) {
    if (display == trappedDisplay) {
        ++trappedErrors;
        return 0;
    }
    return handlerBefore != nullptr ? handlerBefore(display, event) : 0;
}

}  // namespace

X11ErrorTrap::X11ErrorTrap(Display* display)
    : display_(display), previousHandler_(nullptr), outerDisplay_(trappedDisplay), outerErrors_(trappedErrors) {
    XSync(display_, False);
    previousHandler_ = XSetErrorHandler(trapError);
    // An inner trap finds trapError already installed; stored as handlerBefore, it would call
    // itself without end on another display's error.
    if (previousHandler_ != trapError) handlerBefore = previousHandler_;
    trappedDisplay = display_;
    trappedErrors = 0;
}

X11ErrorTrap::~X11ErrorTrap() {
    XSync(display_, False);
    trappedDisplay = outerDisplay_;
    trappedErrors = outerErrors_;
    XSetErrorHandler(previousHandler_);
    if (previousHandler_ != trapError) handlerBefore = nullptr;
}

bool X11ErrorTrap::failed() {
    XSync(display_, False);
    return trappedErrors > 0;
}

}  // namespace tsv::ui
