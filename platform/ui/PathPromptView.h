#pragma once
// A plain prompt for a file path: a title, the typed text and the keys that end it
// (Return accepts, Escape cancels). It stands in for a file dialog when none can be
// started.
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace tsv::ui {

class PathPromptView : public View {
public:
    using Completion = std::function<void(std::optional<std::string>)>;

    PathPromptView(const Rect& frame, std::string title, std::string initialText, Completion done);

    const std::string& text() const { return text_; }
    bool acceptsFirstResponder() const override { return true; }
    void keyDown(const Event& event) override;
    void drawRect(GraphicsContext& context, const Rect& dirtyRect) override;

private:
    void finish(std::optional<std::string> result);

    std::string title_;
    std::string text_;
    Completion done_;
};

}  // namespace tsv::ui
