#pragma once
// A one-line text field laid over a control while a value (or a program name) is
// typed. Return hands the text to the accept handler, which answers whether it
// took it (a text it cannot read keeps the field open, marked); Escape cancels.
// Printable keys insert at the end, BackSpace deletes the last character.
#include <functional>
#include <string>

#include "platform/ui/View.h"

namespace tsv::editor {

class ValueEntryField : public ui::View {
public:
    using AcceptHandler = std::function<bool(const std::string&)>;
    using CancelHandler = std::function<void()>;

    ValueEntryField(const ui::Rect& frame, std::string text, AcceptHandler accept, CancelHandler cancel);

    const std::string& text() const { return text_; }
    bool isRefused() const { return refused_; }
    // At most this many bytes are kept.
    void setMaximumLength(std::size_t n) { maximum_ = n; }

    bool acceptsFirstResponder() const override { return true; }
    void keyDown(const ui::Event& event) override;
    void mouseDown(const ui::Event&) override {}
    void drawRect(ui::GraphicsContext& context, const ui::Rect& dirtyRect) override;

private:
    std::string text_;
    AcceptHandler accept_;
    CancelHandler cancel_;
    bool refused_ = false;
    bool fresh_ = true;   // the first key typed replaces the whole proposed text
    std::size_t maximum_ = 64;
};

}  // namespace tsv::editor
