#pragma once
// The drawing state a view draws with: a cairo context whose user space has the
// view's bounds coordinates (y growing upward unless the view is flipped), the
// current colour and the current compositing operation.
#include <cairo.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/CompositingOperation.h"
#include "platform/ui/Geometry.h"

namespace tsv::ui {

class Image;

class GraphicsContext {
public:
    // Shares the cairo context (one reference is taken and released again).
    explicit GraphicsContext(cairo_t* cr);
    // A context for a whole image surface with the origin at its lower left.
    static GraphicsContext forImage(const Image& image);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;
    GraphicsContext(GraphicsContext&& other) noexcept;
    GraphicsContext& operator=(GraphicsContext&&) = delete;

    cairo_t* cairo() const { return cr_; }

    void setColor(const Color& color) { color_ = color; }
    const Color& color() const { return color_; }
    // Also cairo's operator from now on: what is drawn straight through cairo() next
    // composites as set here, not with an operation left over from before.
    void setCompositingOperation(CompositingOperation op);
    CompositingOperation compositingOperation() const { return operation_; }

    // Sets cairo's source and operator from the current colour and operation.
    void applyState();

    void fillRect(const Rect& r);
    // Draws an image with its lower-left corner at p, upright.
    void compositeImage(const Image& image, Point p, CompositingOperation op);

    // Text on a baseline starting at p, upright whatever the user space's y direction.
    void drawText(const std::string& text, Point p, double fontSize, bool bold = false);
    static double textWidth(const std::string& text, double fontSize, bool bold = false);

    void saveGState();
    void restoreGState();

private:
    cairo_t* cr_;
    Color color_ = Color::black();
    CompositingOperation operation_ = CompositingOperation::SourceOver;
    std::vector<std::pair<Color, CompositingOperation>> saved_;
};

}  // namespace tsv::ui
