/*
 * Asks the X server for the root window's children and returns the attributes of the visible ones
 * that bypass the window manager, as menus do.
 */
#include "tests/editor/PopupWindows.h"

namespace tsv::editor::test {

std::vector<XWindowAttributes> popupWindows(Display* display) {
    std::vector<XWindowAttributes> found;
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display, children[i], &a) && a.override_redirect && a.map_state == IsViewable)
            found.push_back(a);
    }
    // Xlib allocated this list, and the caller must free it.
    if (children) XFree(children);
    return found;
}

}  // namespace tsv::editor::test
