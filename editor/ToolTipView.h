#pragma once
// A small box of text that the editor shows beside what the pointer rests on: a
// control's name, value and unit, or what the loop region means. Lines are split at
// '\n'. It takes no events.
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace tsv::editor {

class ToolTipView : public ui::View {
public:
    ToolTipView();

    const std::string& text() const { return text_; }
    // Shows the text with the box's lower left corner near a point of its superview,
    // kept within the superview's bounds.
    void showText(const std::string& text, ui::Point near);
    void hide();

    ui::View* hitTest(ui::Point) override { return nullptr; }
    void drawRect(ui::GraphicsContext& context, const ui::Rect& dirtyRect) override;

    static constexpr double kFontSize = 11.0;
    static constexpr double kLineHeight = 14.0;

private:
    std::vector<std::string> lines() const;
    std::string text_;
};

}  // namespace tsv::editor
