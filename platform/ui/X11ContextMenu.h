#pragma once
// A context menu shown as pop-up windows: one for the menu and one for each open
// submenu to its right. Pointing at an item with a submenu opens it; a click (or a
// release after dragging) on an item without one chooses it; a press outside every
// level cancels the menu.
#include <X11/Xlib.h>

#include <functional>
#include <vector>

#include "platform/ui/X11Connection.h"

namespace tsv::ui {

class Menu;
class MenuItem;

class X11ContextMenu : public X11EventSink {
public:
    using ChooseHandler = std::function<void(MenuItem*)>;
    using CancelHandler = std::function<void()>;

    // scale: device pixels per point, as in the window the menu belongs to.
    X11ContextMenu(X11Connection& connection, Menu& menu, int rootX, int rootY, ChooseHandler choose,
                   CancelHandler cancel, double scale = 1.0);
    ~X11ContextMenu() override;
    X11ContextMenu(const X11ContextMenu&) = delete;
    X11ContextMenu& operator=(const X11ContextMenu&) = delete;

    void handleXEvent(XEvent& event) override;
    // Takes the pop-up windows down; the object then does nothing more.
    void dismiss();

    static constexpr int kItemHeight = 20;

private:
    struct Level {
        Menu* menu = nullptr;
        ::Window window = 0;
        int x = 0, y = 0, width = 0, height = 0;
        int highlighted = -1;
    };

    void openLevel(Menu& menu, int rootX, int rootY);
    void closeLevelsAbove(std::size_t depth);
    void draw(const Level& level);
    // The level and item under a root position; false when outside every level.
    bool locate(int rootX, int rootY, std::size_t& level, int& item) const;
    void pointerAt(int rootX, int rootY);
    // Rows are kItemHeight points high, or as high as an item's picture needs.
    static int itemHeight(const MenuItem& item);
    static int itemTop(const Menu& menu, int index);

    X11Connection& connection_;
    ChooseHandler choose_;
    CancelHandler cancel_;
    std::vector<Level> levels_;
    bool moved_ = false;
    double scale_ = 1.0;
};

}  // namespace tsv::ui
