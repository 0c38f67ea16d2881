/*
 * Shows one channel's bitmap with a loop region over it and lets the pointer move the region.
 * mouseDown() finds the handle under the pointer through getActiveRect() and keeps its number in
 * theUiAction; each drag event then changes the loop fields and reports the change as actions, and
 * mouseUp() clears the number. Start, end and offset are fractions of the view's size, while the
 * height is in view units, so both kinds meet in getActiveRect(). The setters change the same
 * fields without reporting, so a value set from outside isn't sent back.
 */
#include "editor/VXBitmapLooper.h"

#include "bitmap/BitmapOperations.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Menu.h"
#include "platform/ui/RoundedRectangle.h"
#include "platform/ui/Window.h"

namespace tsv::editor {

using ui::BezierPath;
using ui::Color;
using ui::CompositingOperation;
using ui::Point;
using ui::Rect;

VXBitmapLooper::VXBitmapLooper(const Rect& frame) : View(frame) {}

VXBitmapLooper::~VXBitmapLooper() = default;

Point VXBitmapLooper::currentMousePosition() const {
    // The pointer as the window knows it now, not the location the event carries.
    if (window() == nullptr) return theMousePos;
    return convertPointFromView(window()->mouseLocationOutsideOfEventStream(), nullptr);
}

void VXBitmapLooper::report(const char* action) { sendAction(action, nullptr); }

// Index 1 is the start edge, 2 the end edge, 3 the region itself and 4 the edge opposite the
// offset; theUiAction and the cursor table use the same numbers. In a 400 by 200 view with start
// 0.25, end 0.75, offset 0.1 and height 50, rectangle 3 is 200 by 50 at (100, 20) and handle 1 is
// 6 wide from x = 97.
Rect VXBitmapLooper::getActiveRect(int index) const {
    const double w = bounds().size.width;
    const double h = bounds().size.height;
    const double start = theLoopStartX, end = theLoopEndX, off = theLoopOffsetY, ht = theLoopHeightY;
    switch (index) {
    case 1: return Rect{w * start - 3.0, h * off, 6.0, ht};
    case 2: return Rect{w * end - 3.0, h * off, 6.0, ht};
    case 3: return Rect{w * start, h * off, w * (end - start), ht};
    case 4: return Rect{w * start, h * off + ht - 3.0, w * (end - start), 6.0};
    default: return Rect{};
    }
}

void VXBitmapLooper::mouseDown(const ui::Event&) {
    const Point p = currentMousePosition();
    theMousePos = theMousePosDown = p;
    theUiAction = 0;
    // The first hit wins, so the side edges take precedence over the region, and the region over
    // the half of handle 4 that lies inside it.
    for (int i = 1; i <= 4; ++i) {
        if (ui::pointInRect(p, getActiveRect(i))) {
            theUiAction = i;
            break;
        }
    }
    setNeedsDisplay(true);
}

void VXBitmapLooper::mouseDragged(const ui::Event&) {
    if (theUiAction == 0) return;
    theMousePos = currentMousePosition();
    _updateLoopFromMousePos();
    setNeedsDisplay(true);
}

void VXBitmapLooper::mouseUp(const ui::Event& event) {
    if (theUiAction == 0) return;
    // The release position counts too, so one last update runs before the handle is let go.
    mouseDragged(event);
    theUiAction = 0;
}

void VXBitmapLooper::_updateLoopFromMousePos() {
    const float w = static_cast<float>(bounds().size.width);
    const float h = static_cast<float>(bounds().size.height);
    const float mx = static_cast<float>(theMousePos.x);
    const float my = static_cast<float>(theMousePos.y);

    switch (theUiAction) {
    case 1: {
        const float x = mx / w;
        theLoopStartX = x;
        // Dragged past the end, the two swap so that start stays at or below end: start moved to
        // 0.8 with the end at 0.6 leaves 0.6 and 0.8, and both are reported.
        if (x > theLoopEndX) {
            theLoopStartX = theLoopEndX;
            theLoopEndX = x;
            report("changedLoopEnd:");
        }
        report("changedLoopStart:");
        break;
    }
    case 2: {
        const float x = mx / w;
        theLoopEndX = x;
        if (theLoopStartX > x) {
            theLoopEndX = theLoopStartX;
            theLoopStartX = x;
            report("changedLoopStart:");
        }
        report("changedLoopEnd:");
        break;
    }
    case 3: {
        const float dx = mx - static_cast<float>(theMousePosDown.x);
        const float dy = my - static_cast<float>(theMousePosDown.y);
        theLoopOffsetY += dy / h;
        // theLoopHeightY is in view units, hence the division: a region 50 high in a view of 200
        // can have an offset of 0.75 at most.
        const float top = 1.0f - theLoopHeightY / h;
        if (theLoopOffsetY < 0.0f) theLoopOffsetY = 0.0f;
        if (theLoopOffsetY > top) theLoopOffsetY = top;
        if (dx != 0.0f) {
            theLoopStartX += dx / w;
            theLoopEndX += dx / w;
            report("changedLoopStart:");
            report("changedLoopEnd:");
        }
        // dx and dy are steps since the last event; without this the earlier travel would be added
        // again on the next drag.
        theMousePosDown = theMousePos;
        break;
    }
    case 4:
        theLoopHeightY = my - theLoopOffsetY * h;
        report("changedLoopHeight:");
        break;
    default: break;
    }
    // Sent whichever handle moved, even when the offset is unchanged.
    report("changedLoopOffset:");
    resetCursorRects();
}

void VXBitmapLooper::resetCursorRects() {
    View::resetCursorRects();
    discardCursorRects();
    const Rect v = superview() ? superview()->documentVisibleRect() : bounds();
    // The Arrow entry only fills place 0, so that the handle numbers index the table directly.
    const ui::Cursor cursors[5] = {ui::Cursor::Arrow, crsLeft, crsRight, crsBottom, crsTop};
    for (int i = 1; i <= 4; ++i) {
        const Rect r = ui::intersectionRect(v, getActiveRect(i));
        if (r.size.height > 0.0 && r.size.width > 0.0) addCursorRect(r, cursors[i]);
    }
}

std::unique_ptr<ui::Menu> VXBitmapLooper::menuForEvent(const ui::Event&) {
    auto menu = std::make_unique<ui::Menu>("BitmapMenu" + std::to_string(theChannel));

    auto addSubmenu = [&menu](const char* itemTitle, const char* title) {
        ui::MenuItem* item = menu->addItemWithTitle(itemTitle, "", "");
        menu->setSubmenuForItem(std::make_unique<ui::Menu>(title), item);
        return item->submenu();
    };
    ui::Menu* file = addSubmenu("File", "FileMenu");
    file->addItemWithTitle("Open", "_fileOpen:", "");
    file->addItemWithTitle("Save As", "_saveAs:", "");
    const std::pair<const char*, const char*> groups[] = {{"Geometry", "GeoMenu"}, {"Generator", "GenMenu"}, {"Effects", "FxMenu"}};
    // groups and kinds run in parallel, so a new submenu needs an entry in both and a higher loop
    // limit.
    const vxfx::BitmapOperationGroup kinds[] = {vxfx::BitmapOperationGroup::Geometry, vxfx::BitmapOperationGroup::Generator,
                                                vxfx::BitmapOperationGroup::Filter};
    for (int g = 0; g < 3; ++g) {
        ui::Menu* sub = addSubmenu(groups[g].first, groups[g].second);
        for (const vxfx::BitmapOperation& op : vxfx::kBitmapOperations) {
            if (op.group == kinds[g]) sub->addItemWithTitle(std::string(op.menu_title), std::string(op.menu_action), "");
        }
    }
    // Each item carries the channel it acts on, for the editor that performs it.
    const BitmapChannel channel{theChannel != 0 ? 1 : 0};
    for (int i = 0; i < menu->numberOfItems(); ++i) {
        ui::Menu* sub = menu->itemAtIndex(i)->submenu();
        for (int k = 0; sub != nullptr && k < sub->numberOfItems(); ++k) sub->itemAtIndex(k)->setRepresentedObject(channel);
    }
    // Runs after the channels are set, so items added here don't get one from the loop above.
    if (menuExtension_) menuExtension_(*menu);
    return menu;
}

void VXBitmapLooper::mouseEntered(const ui::Event&) { sendAction("looperHovered:", nullptr); }

void VXBitmapLooper::mouseExited(const ui::Event&) { sendAction("looperUnhovered:", nullptr); }

bool VXBitmapLooper::performAction(const ui::Selector& action, ui::Object* sender) {
    if (action == "_fileOpen:") {
        _fileOpen(sender);
        return true;
    }
    // False reports the action as not handled here, as with "_saveAs:".
    return false;
}

void VXBitmapLooper::_fileOpen(ui::Object*) { report(theChannel == 0 ? "iaLoadBitmapL:" : "iaLoadBitmapR:"); }

void VXBitmapLooper::setLoopStart(float value) {
    theLoopStartX = value;
    resetCursorRects();
    setNeedsDisplay(true);
}

void VXBitmapLooper::setLoopEnd(float value) {
    theLoopEndX = value;
    resetCursorRects();
    setNeedsDisplay(true);
}

void VXBitmapLooper::setLoopOffset(float value) {
    theLoopOffsetY = value;
    resetCursorRects();
    setNeedsDisplay(true);
}

void VXBitmapLooper::setLoopHeight(float value) {
    theLoopHeightY = value;
    resetCursorRects();
    setNeedsDisplay(true);
}

void VXBitmapLooper::setLoopIndex(float value) {
    theLoopIndex = value;
    // The index moves no handle, so the cursor rectangles can stay.
    setNeedsDisplay(true);
}

void VXBitmapLooper::setBackgroundFromCGImageRef(std::unique_ptr<ui::Image> img) {
    // A null image shrinks the view to nothing and clears theImage, after which drawRect() stops
    // at the white fill.
    const double W = img ? img->width() : 0.0;
    const double H = img ? img->height() : 0.0;
    setFrame(Rect{0.0, 0.0, W, H});
    setFrameSize(ui::Size{W, H});
    theImage = _imageFromCGImageRef(img.get());
    // img is released here: the view consumes the reference it was given.
}

std::unique_ptr<ui::Image> VXBitmapLooper::_imageFromCGImageRef(const ui::Image* img) {
    if (img == nullptr) return nullptr;
    auto copy = ui::Image::create(img->width(), img->height());
    if (!copy) return nullptr;
    ui::GraphicsContext context = ui::GraphicsContext::forImage(*copy);
    context.compositeImage(*img, Point{0.0, 0.0}, CompositingOperation::Copy);
    cairo_surface_flush(copy->surface());
    return copy;
}

void VXBitmapLooper::drawRect(ui::GraphicsContext& context, const Rect&) {
    const Rect b = bounds();
    const double w = b.size.width;
    const double h = b.size.height;

    context.setCompositingOperation(CompositingOperation::Copy);
    context.setColor(Color::white());
    context.fillRect(b);
    if (!theImage) return;

    context.compositeImage(*theImage, Point{0.0, 0.0}, CompositingOperation::SourceOver);

    context.setColor(Color::calibratedRGB(1.0, 0.0, 0.0, 0.4));
    context.setCompositingOperation(CompositingOperation::PlusLighter);
    BezierPath region = ui::bezierPathWithRoundedRect(getActiveRect(3), 4.0);
    region.setLineWidth(2.0);
    region.fill(context);
    region.stroke(context);

    // The index runs from start to end: with width 400, start 0.25 and end 0.75, an index of 0.5
    // puts the line at x = 200.
    const double x = w * theLoopStartX + w * (theLoopEndX - theLoopStartX) * theLoopIndex;
    BezierPath line;
    line.moveToPoint(Point{x, 0.0});
    line.lineToPoint(Point{x, h});

    // The line is stroked twice, 3 wide in a dark colour and then 1.5 wide in a light one, which
    // leaves a dark border of 0.75 on either side.
    context.setColor(Color::calibratedRGB(0.0, 0.0, 0.0, 0.2));
    context.setCompositingOperation(CompositingOperation::PlusDarker);
    line.setLineWidth(3.0);
    line.stroke(context);

    context.setColor(Color::calibratedRGB(1.0, 1.0, 0.4, 0.5));
    context.setCompositingOperation(CompositingOperation::Highlight);
    line.setLineWidth(1.5);
    line.stroke(context);
}

}  // namespace tsv::editor
