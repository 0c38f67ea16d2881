/*
 * Shows a menu as a stack of X windows, one per open level, and reports the outcome through a
 * choose or cancel handler. Level 0 is the menu itself and each further level is a submenu of the
 * one before. Pointer events arrive in root coordinates, locate turns them into a level and an
 * item, and pointerAt moves the highlight and opens or closes submenus. Item measures are in
 * points, while window positions and sizes are in pixels, with scale_ between them. Both handlers
 * destroy the object, so nothing may touch it after they are called.
 */
#include "platform/ui/X11ContextMenu.h"

#include <X11/Xutil.h>
#include <cairo-xlib.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/Menu.h"

namespace tsv::ui {

namespace {
// Used for measuring in openLevel and for drawing, so the window width fits the text.
constexpr double kFontSize = 12.0;
}

X11ContextMenu::X11ContextMenu(X11Connection& connection, Menu& menu, int rootX, int rootY, ChooseHandler choose,
                               CancelHandler cancel, double scale)
    : connection_(connection), choose_(std::move(choose)), cancel_(std::move(cancel)), scale_(scale > 0.0 ? scale : 1.0) {
    // One point off the press, so the releasing button does not land on an item.
    openLevel(menu, rootX + 1, rootY + 1);
    Display* d = connection_.display();
    // The grab needs the first level's window, hence the order. It also reports presses outside
    // the program's windows to that window, which is how a click elsewhere cancels the menu.
    XGrabPointer(d, levels_.front().window, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                 GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
}

X11ContextMenu::~X11ContextMenu() { dismiss(); }

void X11ContextMenu::dismiss() {
    // An empty stack means already dismissed, so the destructor may follow an explicit call
    // without releasing the grab twice.
    if (levels_.empty()) return;
    Display* d = connection_.display();
    XUngrabPointer(d, CurrentTime);
    closeLevelsAbove(0);
    XFlush(d);
}

void X11ContextMenu::openLevel(Menu& menu, int rootX, int rootY) {
    Display* d = connection_.display();
    Level level;
    level.menu = &menu;
    double widest = 60.0;
    for (int i = 0; i < menu.numberOfItems(); ++i) {
        const MenuItem* item = menu.itemAtIndex(i);
        const double picture = item->image() ? item->image()->width() + 6.0 : 0.0;
        widest = std::max(widest, picture + GraphicsContext::textWidth(item->title(), kFontSize));
    }
    // The 40 points cover the 14 before the text and room at the right for the submenu mark. At
    // scale 1.5, the minimum of 60 gives (60 + 40) * 1.5 = 150 pixels.
    level.width = static_cast<int>(std::ceil((widest + 40.0) * scale_));
    // itemTop of the item count is the bottom of the last item; less its 4-point margin it is the
    // sum of the heights, and 8 adds a margin above and below. An empty menu gets the height of
    // one item.
    level.height = static_cast<int>(
        std::ceil(((menu.numberOfItems() > 0 ? itemTop(menu, menu.numberOfItems()) - 4 : kItemHeight) + 8) * scale_));
    // Keep the level on the screen.
    const int sw = DisplayWidth(d, connection_.screen());
    const int sh = DisplayHeight(d, connection_.screen());
    // On a 1920-pixel screen, a 200-pixel level asked for at 1800 moves to 1720. The outer max
    // wins for a level larger than the screen, so its top left corner stays visible.
    level.x = std::max(0, std::min(rootX, sw - level.width));
    level.y = std::max(0, std::min(rootY, sh - level.height));

    XSetWindowAttributes attrs{};
    // The window manager does not intervene in mapping or placing such a window, so it appears
    // exactly where the hit test in locate expects it.
    attrs.override_redirect = True;
    attrs.background_pixel = WhitePixel(d, connection_.screen());
    attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
    level.window = XCreateWindow(d, connection_.root(), level.x, level.y, static_cast<unsigned>(level.width),
                                 static_cast<unsigned>(level.height), 1, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel | CWEventMask, &attrs);
    connection_.add(level.window, this);
    XMapRaised(d, level.window);
    levels_.push_back(level);
}

// A picture gets 2 points above and below, and may make its row taller than the others.
int X11ContextMenu::itemHeight(const MenuItem& item) {
    return item.image() ? std::max(kItemHeight, item.image()->height() + 4) : kItemHeight;
}

// Sums the rows above the index, after a top margin of 4. An index equal to the item count is
// valid and gives the bottom of the last row.
int X11ContextMenu::itemTop(const Menu& menu, int index) {
    int top = 4;
    for (int i = 0; i < index && i < menu.numberOfItems(); ++i) top += itemHeight(*menu.itemAtIndex(i));
    return top;
}

void X11ContextMenu::closeLevelsAbove(std::size_t depth) {
    while (levels_.size() > depth) {
        // Unregistered before it is destroyed, so events still queued for the window find no sink.
        connection_.remove(levels_.back().window);
        XDestroyWindow(connection_.display(), levels_.back().window);
        levels_.pop_back();
    }
}

void X11ContextMenu::draw(const Level& level) {
    // Drawn off screen, then copied: text then never goes through the X server's
    // glyph caches, which live as long as the connection.
    auto image = Image::create(level.width, level.height);
    if (!image) return;
    {
        cairo_t* cr = cairo_create(image->surface());
        cairo_scale(cr, scale_, scale_);
        GraphicsContext context(cr);
        // Gives up only this function's reference; drawing goes on through context, which has to
        // hold its own.
        cairo_destroy(cr);
        const double width = level.width / scale_;
        context.setCompositingOperation(CompositingOperation::Copy);
        context.setColor(Color{0.97, 0.97, 0.97, 1.0});
        context.fillRect(Rect{0, 0, width, level.height / scale_});
        context.setCompositingOperation(CompositingOperation::SourceOver);
        for (int i = 0; i < level.menu->numberOfItems(); ++i) {
            const MenuItem* item = level.menu->itemAtIndex(i);
            const double top = itemTop(*level.menu, i);
            const double height = itemHeight(*item);
            if (i == level.highlighted) {
                context.setColor(Color{0.36, 0.6, 0.72, 1.0});
                context.fillRect(Rect{2.0, top, width - 4.0, height});
            }
            double textX = 14.0;
            if (const Image* picture = item->image()) {
                // The context's y grows downward here: the picture's top edge is at top + 2.
                cairo_t* c = context.cairo();
                cairo_save(c);
                cairo_set_source_surface(c, picture->surface(), 14.0, top + 2.0);
                cairo_paint(c);
                cairo_restore(c);
                textX += picture->width() + 6.0;
            }
            // Text sits 14 points below the top of a plain row and moves down by half of any extra
            // height: a row 10 points taller puts it 5 lower.
            const double baseline = top + (height - kItemHeight) * 0.5 + 14.0;
            context.setColor(i == level.highlighted ? Color::white() : Color::black());
            if (item->state()) context.drawText("*", Point{4.0, baseline}, kFontSize);
            context.drawText(item->title(), Point{textX, baseline}, kFontSize);
            if (item->hasSubmenu()) context.drawText(">", Point{width - 16.0, baseline}, kFontSize);
        }
    }
    // The drawing context is gone by now; the flush completes its output before the image is used
    // as a source.
    cairo_surface_flush(image->surface());
    Display* d = connection_.display();
    cairo_surface_t* surface = cairo_xlib_surface_create(d, level.window, DefaultVisual(d, connection_.screen()),
                                                         level.width, level.height);
    cairo_t* cr = cairo_create(surface);
    // Copies the pixels as they are instead of blending them with what the window shows.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, image->surface(), 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    XFlush(d);
}

bool X11ContextMenu::locate(int rootX, int rootY, std::size_t& level, int& item) const {
    // Searched from the deepest level back, because a submenu overlaps its parent and lies on top.
    for (std::size_t i = levels_.size(); i-- > 0;) {
        const Level& l = levels_[i];
        if (rootX >= l.x && rootX < l.x + l.width && rootY >= l.y && rootY < l.y + l.height) {
            level = i;
            // Stays -1 when the point is in a level's margin. Outside all levels the function
            // returns false and leaves both outputs untouched.
            item = -1;
            const int y = static_cast<int>((rootY - l.y) / scale_);
            for (int r = 0; r < l.menu->numberOfItems(); ++r) {
                const int top = itemTop(*l.menu, r);
                if (y >= top && y < top + itemHeight(*l.menu->itemAtIndex(r))) item = r;
            }
            return true;
        }
    }
    return false;
}

void X11ContextMenu::pointerAt(int rootX, int rootY) {
    std::size_t depth = 0;
    int item = -1;
    // Outside the menu nothing changes: the highlight and open submenus stay.
    if (!locate(rootX, rootY, depth, item)) return;
    Level& level = levels_[depth];
    // Returning from a submenu to the item that opened it ends here, so the submenu is not closed
    // and opened again.
    if (level.highlighted == item) return;
    level.highlighted = item;
    closeLevelsAbove(depth + 1);
    draw(levels_[depth]);
    if (item >= 0) {
        MenuItem* mi = levels_[depth].menu->itemAtIndex(item);
        if (mi->hasSubmenu()) {
            const Level& l = levels_[depth];
            // Overlaps the parent by 2 pixels. Taking off the submenu's own top margin of 4 lines
            // up its first item with this one, unless the screen edge shifts it. openLevel appends
            // to levels_, which may move its elements, so l must not be used after the call.
            openLevel(*mi->submenu(), l.x + l.width - 2, l.y + static_cast<int>((itemTop(*l.menu, item) - 4) * scale_));
        }
    }
}

void X11ContextMenu::handleXEvent(XEvent& event) {
    switch (event.type) {
    case Expose:
        // A count of 0 marks the last of a run of expose events, so the level is redrawn once per
        // run.
        for (const Level& l : levels_)
            if (l.window == event.xexpose.window && event.xexpose.count == 0) draw(l);
        break;
    case MotionNotify:
        moved_ = true;
        pointerAt(event.xmotion.x_root, event.xmotion.y_root);
        break;
    case ButtonPress: {
        std::size_t depth = 0;
        int item = -1;
        // A press inside the menu does nothing yet; the choice is made on release.
        if (!locate(event.xbutton.x_root, event.xbutton.y_root, depth, item)) {
            cancel_();   // destroys this object
            return;
        }
        break;
    }
    case ButtonRelease: {
        std::size_t depth = 0;
        int item = -1;
        // A release outside the menu or on a margin is ignored and the menu stays open.
        if (!locate(event.xbutton.x_root, event.xbutton.y_root, depth, item) || item < 0) break;
        MenuItem* mi = levels_[depth].menu->itemAtIndex(item);
        if (mi->hasSubmenu()) {
            // Opens the submenu if the item is not highlighted yet; otherwise pointerAt returns at
            // once.
            pointerAt(event.xbutton.x_root, event.xbutton.y_root);
            break;
        }
        choose_(mi);   // destroys this object
        return;
    }
    default: break;
    }
}

}  // namespace tsv::ui
