/*
 * A view that keeps a string and its look, and measures and places the text afresh at each draw,
 * so no layout is cached. Changing the string requests a redraw.
 */
#pragma once
// A line of static text.
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace tsv::ui {

class Label : public View {
public:
    enum class Alignment { Left, Right, Center };

    Label(const Rect& frame, std::string text);

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    // This and the next three setters just store their value, which shows at the next draw.
    void setFontSize(double size) { fontSize_ = size; }
    void setBold(bool bold) { bold_ = bold; }
    void setTextColor(const Color& color) { color_ = color; }
    void setAlignment(Alignment a) { alignment_ = a; }
    double fontSize() const { return fontSize_; }
    bool isBold() const { return bold_; }
    Alignment alignment() const { return alignment_; }

    void drawRect(GraphicsContext& context, const Rect& dirtyRect) override;

private:
    std::string text_;
    double fontSize_ = 11.0;
    bool bold_ = false;
    Color color_ = Color::black();
    Alignment alignment_ = Alignment::Left;
};

}  // namespace tsv::ui
