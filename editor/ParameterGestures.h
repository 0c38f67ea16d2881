#pragma once
// What the editor's parameter controls have in common beyond their own value: they
// tell their target about gestures (so that a host's automation records a drag or a
// wheel step as one touch), about a reset to the default (Ctrl-click), a request to
// type a value (double click, Return), and the pointer resting over them. The
// control sends these actions with itself as the sender; its tag is the parameter.
#include "platform/ui/Control.h"

namespace tsv::editor {

class ParameterGestures {
public:
    // The actions, as selectors.
    static constexpr const char* kValueChanged = "sliderChanged:";
    static constexpr const char* kGestureBegan = "controlGestureBegan:";
    static constexpr const char* kGestureEnded = "controlGestureEnded:";
    static constexpr const char* kReset = "controlReset:";
    static constexpr const char* kEntry = "controlEntry:";
    static constexpr const char* kHovered = "controlHovered:";
    static constexpr const char* kUnhovered = "controlUnhovered:";

    // Key symbols the controls answer.
    static constexpr unsigned kKeyLeft = 0xff51, kKeyUp = 0xff52, kKeyRight = 0xff53, kKeyDown = 0xff54;
    static constexpr unsigned kKeyHome = 0xff50, kKeyEnd = 0xff57, kKeyReturn = 0xff0d, kKeyEnter = 0xff8d;
    static constexpr unsigned kKeySpace = 0x20;

    // Sends an action to the control's target.
    static void send(ui::Control& control, const char* action);
    // A whole change: gesture begin, the new value, gesture end. The value is set on
    // the control first; nothing is sent when it does not change.
    static void changeInOneGesture(ui::Control& control, double value);
    // The value one step (a wheel notch, an arrow key) from the current one: 1/100 of
    // the range, 1/1000 with fine, 1 for whole-numbered controls; within [lo, hi].
    static double stepped(double value, double lo, double hi, double steps, bool fine, bool integral);
    // Whether the control has the keyboard focus of its window.
    static bool hasFocus(const ui::View& view);
    // Draws the focus ring around the view's bounds.
    static void drawFocusRing(ui::GraphicsContext& context, const ui::View& view);
};

}  // namespace tsv::editor
