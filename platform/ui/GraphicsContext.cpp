/*
 * Draws on a cairo context while keeping colour and compositing operation as its own state.
 * fillRect() and drawText() push that state into cairo before painting, and saveGState() and
 * restoreGState() stack it alongside cairo's. Images and text are turned over when y grows upward,
 * so they come out upright either way.
 */
#include "platform/ui/GraphicsContext.h"

#include "platform/ui/Image.h"
#include "platform/ui/Utf8.h"

namespace tsv::ui {

namespace {

void selectFont(cairo_t* cr, double fontSize, bool bold) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, fontSize);
}

}  // namespace

// Takes a reference of its own, which the destructor drops; the caller keeps its own.
GraphicsContext::GraphicsContext(cairo_t* cr) : cr_(cairo_reference(cr)) {}

GraphicsContext GraphicsContext::forImage(const Image& image) {
    cairo_t* cr = cairo_create(image.surface());
    // Puts the origin at the lower left: in an image 100 high, y = 30 lands 70 below the top.
    cairo_translate(cr, 0.0, image.height());
    cairo_scale(cr, 1.0, -1.0);
    GraphicsContext context(cr);
    // Drops the reference from cairo_create; the context still holds its own.
    cairo_destroy(cr);
    return context;
}

GraphicsContext::~GraphicsContext() {
    if (cr_ != nullptr) cairo_destroy(cr_);
}

GraphicsContext::GraphicsContext(GraphicsContext&& other) noexcept
    : cr_(other.cr_), color_(other.color_), operation_(other.operation_), saved_(std::move(other.saved_)) {
    // The moved-from object must not release the reference it gave away.
    other.cr_ = nullptr;
}

void GraphicsContext::setCompositingOperation(CompositingOperation op) {
    operation_ = op;
    if (cr_ != nullptr) cairo_set_operator(cr_, cairoOperator(op));
}

void GraphicsContext::applyState() {
    cairo_set_source_rgba(cr_, color_.red, color_.green, color_.blue, color_.alpha);
    cairo_set_operator(cr_, cairoOperator(operation_));
}

void GraphicsContext::fillRect(const Rect& r) {
    applyState();
    cairo_new_path(cr_);
    cairo_rectangle(cr_, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_fill(cr_);
}

void GraphicsContext::compositeImage(const Image& image, Point p, CompositingOperation op) {
    cairo_save(cr_);
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    // Rows of the surface run from the top; turn them so the image stands upright in
    // a user space whose y grows upward (yy < 0 on the device means it does).
    const bool yUp = m.yy < 0.0;
    // With y upward, p is the lower left corner: for p.y = 10 and height 20 the top row starts at
    // 30 and the rows run down to 10.
    cairo_translate(cr_, p.x, yUp ? p.y + image.height() : p.y);
    if (yUp) cairo_scale(cr_, 1.0, -1.0);
    cairo_set_source_surface(cr_, image.surface(), 0.0, 0.0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    cairo_set_operator(cr_, cairoOperator(op));
    // cairo_save does not cover the path, so a leftover one would be filled along with the image.
    cairo_new_path(cr_);
    cairo_rectangle(cr_, 0.0, 0.0, image.width(), image.height());
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void GraphicsContext::drawText(const std::string& text, Point p, double fontSize, bool bold) {
    cairo_save(cr_);
    applyState();
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    cairo_translate(cr_, p.x, p.y);
    if (m.yy < 0.0) cairo_scale(cr_, 1.0, -1.0);
    selectFont(cr_, fontSize, bold);
    cairo_move_to(cr_, 0.0, 0.0);
    // Invalid UTF-8 would put the cairo context into a lasting error state.
    cairo_show_text(cr_, Utf8::valid(text).c_str());
    // Showing text leaves a current point behind, which cairo_restore would not remove.
    cairo_new_path(cr_);
    cairo_restore(cr_);
}

double GraphicsContext::textWidth(const std::string& text, double fontSize, bool bold) {
    // Measuring needs a context but no drawing, so a one-pixel surface will do.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(s);
    selectFont(cr, fontSize, bold);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, Utf8::valid(text).c_str(), &extents);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    // The advance, unlike the ink width, counts trailing spaces.
    return extents.x_advance;
}

void GraphicsContext::saveGState() {
    cairo_save(cr_);
    saved_.emplace_back(color_, operation_);
}

// Each call must match an earlier saveGState(), as both stacks are popped together.
void GraphicsContext::restoreGState() {
    cairo_restore(cr_);
    if (!saved_.empty()) {
        color_ = saved_.back().first;
        operation_ = saved_.back().second;
        saved_.pop_back();
    }
}

}  // namespace tsv::ui
