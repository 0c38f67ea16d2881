#pragma once
// A button that shows a title and opens a menu under itself when pressed: the
// choices of a parameter (Filter Src) or the program slots. The menu is built by
// the provider at each press; its items send their actions as menu items do. For a
// parameter, the wheel and the arrow keys step through the values and Ctrl-click
// asks for a reset (see ParameterGestures); the value is the chosen one.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/Menu.h"

namespace tsv::editor {

class PopUpButton : public ui::Control {
public:
    using MenuProvider = std::function<std::unique_ptr<ui::Menu>()>;

    PopUpButton(const ui::Rect& frame, std::string title, MenuProvider provider);

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title);
    // Values from lo to hi that the wheel and arrow keys step through; none by default.
    void setStepRange(int lo, int hi);

    bool acceptsFirstResponder() const override { return true; }
    bool canBecomeKeyView() const override { return true; }
    void mouseDown(const ui::Event& event) override;
    void rightMouseDown(const ui::Event& event) override;
    void scrollWheel(const ui::Event& event) override;
    void keyDown(const ui::Event& event) override;
    void mouseEntered(const ui::Event& event) override;
    void mouseExited(const ui::Event& event) override;
    void drawRect(ui::GraphicsContext& context, const ui::Rect& dirtyRect) override;

    // Opens the menu (as a press does).
    void popUp(const ui::Event& event);

private:
    void step(int by);
    std::string title_;
    MenuProvider provider_;
    int lo_ = 0, hi_ = -1;
};

}  // namespace tsv::editor
