#pragma once
// A toggle button for an on/off parameter (Reverse, Sync): a click flips it, Space
// or Return flips it when it has the keyboard focus, the wheel turns it on (away
// from the user) or off, Ctrl-click asks for a reset. Its value is 0 or 1.
#include <string>

#include "platform/ui/Control.h"

namespace tsv::editor {

class ParameterToggle : public ui::Control {
public:
    ParameterToggle(const ui::Rect& frame, std::string title);

    const std::string& title() const { return title_; }
    bool isOn() const { return doubleValue() > 0.5; }

    bool acceptsFirstResponder() const override { return true; }
    bool canBecomeKeyView() const override { return true; }
    void mouseDown(const ui::Event& event) override;
    void mouseUp(const ui::Event& event) override;
    void scrollWheel(const ui::Event& event) override;
    void keyDown(const ui::Event& event) override;
    void mouseEntered(const ui::Event& event) override;
    void mouseExited(const ui::Event& event) override;
    void drawRect(ui::GraphicsContext& context, const ui::Rect& dirtyRect) override;

private:
    void flip();
    std::string title_;
    bool pressed_ = false;
};

}  // namespace tsv::editor
