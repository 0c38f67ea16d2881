#pragma once
// The pop-up windows of an open menu: the viewable override-redirect windows on the root.
#include <X11/Xlib.h>

#include <vector>

namespace tsv::editor::test {

std::vector<XWindowAttributes> popupWindows(Display* display);

}  // namespace tsv::editor::test
