#pragma once
// The view that shows one channel's bitmap with its loop region: a translucent red
// rounded rectangle over the bitmap, with the loop index as a vertical line inside
// it. The region's left, right and top edges and its body can be dragged; every
// drag step is reported as an action along the responder chain. A context menu
// offers loading, saving, generators, filters and transforms of the bitmap.
//
// Geometry: y grows upward and the region's offset is measured from the bottom; the
// start and end are fractions of the view's width, the offset a fraction of its
// height, the height in points.
#include <functional>
#include <memory>

#include "platform/ui/Cursor.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace tsv::editor {

// What the items of a looper's menu carry (ui::MenuItem::representedObject): the
// channel they act on, 0 left, 1 right.
struct BitmapChannel {
    int channel = 0;
};

class VXBitmapLooper : public ui::View {
public:
    explicit VXBitmapLooper(const ui::Rect& frame);
    ~VXBitmapLooper() override;

    bool acceptsFirstResponder() const override { return true; }
    std::unique_ptr<ui::Menu> menuForEvent(const ui::Event& event) override;
    void mouseDown(const ui::Event& event) override;
    void mouseDragged(const ui::Event& event) override;
    void mouseUp(const ui::Event& event) override;
    void resetCursorRects() override;
    // The pointer over the view: "looperHovered:" and "looperUnhovered:" go along the
    // responder chain, so the editor can explain the loop region.
    void mouseEntered(const ui::Event& event) override;
    void mouseExited(const ui::Event& event) override;
    void drawRect(ui::GraphicsContext& context, const ui::Rect& dirtyRect) override;
    bool performAction(const ui::Selector& action, ui::Object* sender) override;

    // "Open" of the context menu: asks the editor to load a bitmap for this channel.
    void _fileOpen(ui::Object* sender);
    // Applies the current drag to the loop values and reports them.
    void _updateLoopFromMousePos();

    // Active rectangles: 1 left edge, 2 right edge, 3 region body, 4 top edge.
    ui::Rect getActiveRect(int index) const;

    float loopStart() const { return theLoopStartX; }
    float loopEnd() const { return theLoopEndX; }
    float loopOffset() const { return theLoopOffsetY; }
    float loopHeight() const { return theLoopHeightY; }
    float loopIndex() const { return theLoopIndex; }
    int channel() const { return theChannel; }
    int uiAction() const { return theUiAction; }
    const ui::Image* image() const { return theImage.get(); }

    // The setters report nothing, so the editor can set values without an echo.
    void setLoopStart(float value);
    void setLoopEnd(float value);
    void setLoopOffset(float value);
    void setLoopHeight(float value);
    void setLoopIndex(float value);
    void setChannel(int channel) { theChannel = channel; }
    // Lets the editor append its own items to every context menu the view builds.
    void setMenuExtension(std::function<void(ui::Menu&)> extend) { menuExtension_ = std::move(extend); }

    // Shows a new bitmap at one point per pixel and takes the view to its size. The
    // view takes over the image it is given.
    void setBackgroundFromCGImageRef(std::unique_ptr<ui::Image> img);
    // A new image of the same pixel size with img drawn into it.
    static std::unique_ptr<ui::Image> _imageFromCGImageRef(const ui::Image* img);

private:
    ui::Point currentMousePosition() const;
    void report(const char* action);

    std::unique_ptr<ui::Image> theImage;
    float theLoopStartX = 0.3f;
    float theLoopEndX = 0.4f;
    float theLoopOffsetY = 0.0f;
    float theLoopHeightY = 30.0f;
    float theLoopIndex = 0.0f;
    ui::Point theMousePos;
    ui::Point theMousePosDown;
    int theChannel = 0;
    int theUiAction = 0;
    ui::Cursor crsRight = ui::Cursor::ResizeLeftRight;
    ui::Cursor crsLeft = ui::Cursor::ResizeLeftRight;
    ui::Cursor crsTop = ui::Cursor::ResizeUpDown;
    ui::Cursor crsBottom = ui::Cursor::ClosedHand;
    std::function<void(ui::Menu&)> menuExtension_;
};

}  // namespace tsv::editor
