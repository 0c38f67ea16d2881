/*
 * Edits a short text from key events and passes it to handlers given at construction. keyDown
 * either ends the entry through a handler or changes text_, and drawRect shows the result. Two
 * flags link them: fresh_ means the proposed text is still untouched, refused_ that the accept
 * handler turned the text down; an edit clears both.
 */
#include "editor/ValueEntryField.h"

#include <utility>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Utf8.h"

namespace tsv::editor {

namespace {
constexpr unsigned kKeyReturn = 0xff0d, kKeyEnter = 0xff8d, kKeyEscape = 0xff1b, kKeyBackSpace = 0xff08;
}  // namespace

ValueEntryField::ValueEntryField(const ui::Rect& frame, std::string text, AcceptHandler accept, CancelHandler cancel)
    : View(frame), text_(std::move(text)), accept_(std::move(accept)), cancel_(std::move(cancel)) {}

void ValueEntryField::keyDown(const ui::Event& event) {
    switch (event.keySymbol) {
    case kKeyReturn:
    case kKeyEnter: {
        // The handler may remove this field from the window: nothing of it is used after.
        AcceptHandler accept = accept_;
        const std::string text = text_;
        // A handler that answers false must leave the field alive, since the refusal is stored in
        // it. Without a handler, Return does nothing.
        if (accept && !accept(text)) {
            refused_ = true;
            setNeedsDisplay(true);
        }
        return;
    }
    case kKeyEscape: {
        // The copy keeps the callable alive while it runs, even if it destroys this field.
        CancelHandler cancel = cancel_;
        if (cancel) cancel();
        return;
    }
    case kKeyBackSpace:
        if (fresh_) text_.clear();
        else ui::Utf8::popBack(text_);
        break;
    default: {
        bool printable = !event.characters.empty();
        for (char c : event.characters)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) printable = false;
        // Leaves before any state changes, so a key without printable text neither drops the
        // selection nor clears the refused mark.
        if (!printable) return;
        if (fresh_) text_.clear();
        // The event's text goes in whole or not at all, so the limit never splits a multi-byte
        // character: at 63 of 64 bytes, a two-byte letter is dropped.
        if (text_.size() + event.characters.size() <= maximum_) text_ += event.characters;
        break;
    }
    }
    fresh_ = false;
    refused_ = false;
    setNeedsDisplay(true);
}

void ValueEntryField::drawRect(ui::GraphicsContext& context, const ui::Rect&) {
    const ui::Rect& b = bounds();
    context.setCompositingOperation(ui::CompositingOperation::SourceOver);
    context.setColor(refused_ ? ui::Color{1.0, 0.88, 0.86, 1.0} : ui::Color::white());
    context.fillRect(b);
    const double size = 11.0;
    const double baseline = b.minY() + (b.height() - size * 0.7) * 0.5;
    double x = b.minX() + 4.0;
    if (fresh_) {
        // The proposed text is selected: typing replaces it.
        const double w = ui::GraphicsContext::textWidth(text_, size);
        context.setColor(ui::Color{0.7, 0.83, 0.95, 1.0});
        context.fillRect(ui::Rect{x - 1.0, b.minY() + 2.0, w + 2.0, b.height() - 4.0});
    }
    context.setColor(ui::Color::black());
    context.drawText(text_, ui::Point{x, baseline}, size);
    x += ui::GraphicsContext::textWidth(text_, size) + 1.0;
    // The caret can stand right after the text because insertion happens only at the end.
    context.fillRect(ui::Rect{x, b.minY() + 3.0, 1.0, b.height() - 6.0});
    context.setColor(refused_ ? ui::Color{0.8, 0.1, 0.1, 1.0} : ui::Color{0.95, 0.45, 0.1, 1.0});
    cairo_set_line_width(context.cairo(), 1.5);
    context.applyState();
    // Inset by half the 1.5 point line width, which keeps the whole stroke inside the bounds.
    cairo_rectangle(context.cairo(), b.minX() + 0.75, b.minY() + 0.75, b.width() - 1.5, b.height() - 1.5);
    cairo_stroke(context.cairo());
}

}  // namespace tsv::editor
