/*
 * Edits a path from key events and reports the outcome once through the completion callback.
 * Return and Escape go through finish(), while other keys change the text and request a redraw,
 * which shows the text with a bar at its end.
 */
#include "platform/ui/PathPromptView.h"

#include <X11/keysym.h>

#include <utility>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Utf8.h"

namespace tsv::ui {

PathPromptView::PathPromptView(const Rect& frame, std::string title, std::string initialText, Completion done)
    : View(frame), title_(std::move(title)), text_(std::move(initialText)), done_(std::move(done)) {}

void PathPromptView::finish(std::optional<std::string> result) {
    // Moved to a local first, so the callable outlives the view if the callback destroys it, and a
    // second finish() finds nothing to call.
    Completion done = std::move(done_);
    done_ = nullptr;
    if (done) done(std::move(result));   // may destroy this view
}

void PathPromptView::keyDown(const Event& event) {
    switch (event.keySymbol) {
    case XK_Return:
    case XK_KP_Enter:
        // Empty text counts as a cancel, so the callback never receives an empty path.
        finish(text_.empty() ? std::nullopt : std::optional<std::string>(text_));
        // Returns at once because the view may be gone; falling through to setNeedsDisplay() would
        // touch it.
        return;
    case XK_Escape:
        finish(std::nullopt);
        return;
    case XK_BackSpace:
        Utf8::popBack(text_);
        break;
    default:
        for (char c : event.characters) {
            // Drops control characters but keeps bytes from 0x80 up, which carry multi-byte UTF-8.
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) text_ += c;
        }
        break;
    }
    setNeedsDisplay(true);
}

void PathPromptView::drawRect(GraphicsContext& context, const Rect&) {
    const Rect& b = bounds();
    context.setCompositingOperation(CompositingOperation::Copy);
    context.setColor(Color{0.95, 0.96, 0.97, 1.0});
    context.fillRect(b);
    context.setCompositingOperation(CompositingOperation::SourceOver);
    context.setColor(Color::black());
    context.drawText(title_, Point{12.0, b.height() - 24.0}, 13.0, true);
    context.setColor(Color::white());
    const Rect field{12.0, b.height() - 62.0, b.width() - 24.0, 24.0};
    context.fillRect(field);
    context.setColor(Color{0.36, 0.6, 0.72, 1.0});
    context.fillRect(Rect{field.minX(), field.minY(), field.width(), 1.0});
    context.setColor(Color::black());
    // Show the end of a long path.
    std::string shown = text_;
    while (shown.size() > 1 && GraphicsContext::textWidth(shown + "|", 12.0) > field.width() - 8.0) Utf8::popFront(shown);
    context.drawText(shown + "|", Point{field.minX() + 4.0, field.minY() + 7.0}, 12.0);
    context.setColor(Color{0.4, 0.4, 0.4, 1.0});
    context.drawText("Type a path. Return accepts, Escape cancels.", Point{12.0, 14.0}, 11.0);
}

}  // namespace tsv::ui
