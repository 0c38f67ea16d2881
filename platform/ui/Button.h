#pragma once
// A push button with a title; a click inside it sends its action.
#include <string>

#include "platform/ui/Control.h"

namespace tsv::ui {

class Button : public Control {
public:
    Button(const Rect& frame, std::string title);

    const std::string& title() const { return title_; }
    bool isHighlighted() const { return highlighted_; }

    void mouseDown(const Event& event) override;
    void mouseDragged(const Event& event) override;
    void mouseUp(const Event& event) override;
    void drawRect(GraphicsContext& context, const Rect& dirtyRect) override;

private:
    bool inside(const Event& event) const;
    std::string title_;
    bool highlighted_ = false;
};

}  // namespace tsv::ui
