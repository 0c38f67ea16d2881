#pragma once
// A rectangular area of a window that draws itself and receives mouse events.
//
// A view's frame is its rectangle in its superview's coordinates; its bounds are its
// own coordinate system (origin (0, 0) unless set otherwise). Coordinates have the
// origin at the lower left and y growing upward, unless the view is flipped.
#include <memory>
#include <vector>

#include "platform/ui/Cursor.h"
#include "platform/ui/Event.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"

namespace tsv::ui {

class GraphicsContext;
class Menu;
class Window;

class View : public Responder {
public:
    struct CursorRect {
        Rect rect;   // view coordinates
        Cursor cursor;
    };

    explicit View(const Rect& frame);
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Geometry.
    const Rect& frame() const { return frame_; }
    const Rect& bounds() const { return bounds_; }
    void setFrame(const Rect& frame);
    void setFrameSize(const Size& size);
    void setFrameOrigin(const Point& origin);
    void setBoundsOrigin(const Point& origin);
    virtual bool isFlipped() const { return false; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);

    // Hierarchy. The view owns its subviews.
    View* superview() const { return superview_; }
    Window* window() const;
    const std::vector<std::unique_ptr<View>>& subviews() const { return subviews_; }
    template <class T>
    T* addSubview(std::unique_ptr<T> view) {
        T* raw = view.get();
        adoptSubview(std::move(view));
        return raw;
    }
    std::unique_ptr<View> removeSubview(View* view);
    Responder* nextResponder() const override;

    // Coordinate conversion; a null view means the window.
    Point convertPointFromView(Point p, const View* from) const;
    Point convertPointToView(Point p, const View* to) const;
    Rect convertRectToView(const Rect& r, const View* to) const;
    // The deepest visible view under a point of the superview's coordinates.
    virtual View* hitTest(Point pointInSuperview);

    // Drawing.
    void setNeedsDisplay(bool flag);
    bool needsDisplay() const { return needsDisplay_; }
    virtual void drawRect(GraphicsContext& context, const Rect& dirtyRect);
    // Draws this view and its subviews into a context set to the superview's coordinates.
    void displayInContext(GraphicsContext& context);

    // Events.
    virtual bool acceptsFirstResponder() const { return false; }
    virtual void mouseDown(const Event& event);
    virtual void mouseDragged(const Event& event);
    virtual void mouseUp(const Event& event);
    // Offers the view's context menu (menuForEvent) to the window.
    virtual void rightMouseDown(const Event& event);
    virtual void keyDown(const Event& event);
    // The wheel; a view that does not take it hands it to its superview.
    virtual void scrollWheel(const Event& event);
    // The pointer came over the view, or left it (no button held).
    virtual void mouseEntered(const Event& event);
    virtual void mouseExited(const Event& event);
    // Whether Tab may move the keyboard focus to this view.
    virtual bool canBecomeKeyView() const { return false; }
    virtual std::unique_ptr<Menu> menuForEvent(const Event& event);

    // Cursor rectangles: a view sets them up in resetCursorRects.
    virtual void resetCursorRects();
    void discardCursorRects();
    void addCursorRect(const Rect& rect, Cursor cursor);
    const std::vector<CursorRect>& cursorRects() const { return cursorRects_; }

    // The part of this view's document that is visible, in the document's
    // coordinates. A plain view shows all of itself; a clip view answers for its
    // document view.
    virtual Rect documentVisibleRect() const { return bounds_; }

    // Sends an action from this view: to the target, or with none along the
    // responder chain from the window's first responder (or from this view when it
    // is in no window).
    bool sendAction(const Selector& action, Responder* target);

protected:
    virtual void frameDidChange() {}

private:
    friend class Window;
    void adoptSubview(std::unique_ptr<View> view);
    void setWindow(Window* window);
    void resetCursorRectsOfTree();
    // Maps a point between this view's bounds and its superview's coordinates.
    Point toSuperview(Point p) const;
    Point fromSuperview(Point p) const;

    Rect frame_;
    Rect bounds_;
    bool hidden_ = false;
    bool needsDisplay_ = true;
    View* superview_ = nullptr;
    Window* window_ = nullptr;
    std::vector<std::unique_ptr<View>> subviews_;
    std::vector<CursorRect> cursorRects_;
};

}  // namespace tsv::ui
