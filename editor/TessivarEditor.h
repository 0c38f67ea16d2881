#pragma once
// The editor window's content and its controller: the two bitmap loopers, bar
// sliders for the continuous parameters with their names and values, and buttons for
// the preset bank and the about window. It receives the widgets' actions (it is the
// window's delegate, the end of the responder chain) and turns them into requests to
// the plug-in; the plug-in's values and bitmaps come back through the update calls.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/EditorHost.h"
#include "platform/ui/Responder.h"

namespace tsv::ui {
class Button;
class ClipView;
class FileChooser;
class Image;
class Label;
class Window;
}  // namespace tsv::ui

namespace tsv::editor {

class FilterPanel;
class VXBarControl;
class VXBitmapLooper;

class TessivarEditor : public ui::Responder {
public:
    static constexpr double kWidth = 536.0;
    static constexpr double kHeight = 656.0;

    // Loop parameters of each channel (left, right).
    static constexpr int kLoopStart[2] = {29, 34};
    static constexpr int kLoopEnd[2] = {30, 35};
    static constexpr int kLoopOffset[2] = {31, 36};
    static constexpr int kLoopIndex[2] = {32, 37};

    // Builds the content of the window (which must be kWidth x kHeight) and becomes
    // its delegate. showAbout opens the about window.
    TessivarEditor(ui::Window& window, EditorHost& host, ui::FileChooser& chooser, std::function<void()> showAbout);
    ~TessivarEditor() override;

    // From the plug-in.
    void parameterChanged(int index, float value);
    void scanPositionChanged(int channel, float value);
    void bitmapChanged(int channel, std::unique_ptr<ui::Image> image);
    void showMessage(const std::string& text);
    // Values after a bank import: written to the plug-in's parameters and shown.
    void parameterValuesImported(const std::vector<float>& values);

    bool performAction(const ui::Selector& action, ui::Object* sender) override;

    // The widgets, for the window's owner and for tests.
    VXBitmapLooper* looper(int channel) const { return loopers_[channel != 0 ? 1 : 0]; }
    // The slider of a parameter, or null when it has none.
    VXBarControl* slider(int index) const;
    ui::Label* valueLabel(int index) const;
    ui::Label* messageLabel() const { return message_; }
    // Both channels' live filter pictures and meters.
    FilterPanel* filterPanel() const { return filterPanel_.get(); }
    const std::vector<VXBarControl*>& sliders() const { return sliders_; }

    // The bitmap operation code of a menu action, or -1.
    static int operationCodeFor(const ui::Selector& action);
    // The channel a menu item belongs to, from its menu's title "BitmapMenu%d".
    static std::optional<int> channelOfMenuItem(const ui::Object* sender);

private:
    void build();
    void loopChanged(const ui::Selector& action, VXBitmapLooper& looper);
    void openBitmap(int channel);
    void saveBitmap(int channel);
    void chooseBankFile(bool exporting);
    void sliderChanged(VXBarControl& slider);
    void showValue(int index, float value);
    int channelOf(ui::Object* sender) const;

    ui::Window& window_;
    EditorHost& host_;
    ui::FileChooser& chooser_;
    std::function<void()> showAbout_;
    std::array<VXBitmapLooper*, 2> loopers_{};
    std::vector<VXBarControl*> sliders_;
    std::array<VXBarControl*, 55> sliderOf_{};
    std::array<ui::Label*, 55> valueLabelOf_{};
    ui::Label* message_ = nullptr;
    std::unique_ptr<FilterPanel> filterPanel_;
};

}  // namespace tsv::editor
