#pragma once
// The editor window's content and its controller, laid out from tables of
// parameters and labels by signal flow: the delay path from the input to the output
// (pre-delay, delay and reverse, the feedback matrix, mix and out: left column); the
// loop's filter with both bitmaps, each channel's filter picture, meters and filter
// controls (middle); each loop's dynamics and tone, and the controls both filters
// share (right). Above them the program menu, the bank buttons and a message line.
//
// Each parameter the processing reads has a control of its kind (bar slider,
// toggle, choice menu, whole-number slider); the others stay stored and automatable
// but are not offered. The editor receives the widgets' actions (it is the window's
// delegate, the end of the responder chain) and turns them into requests to the
// plug-in; the plug-in's values, bitmaps and program names come back through the
// update calls. Actions reach their handlers through one table; menu items carry
// what they act on. The content keeps its size in points; the window scales it.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/EditorHost.h"
#include "parameters/ParameterEntries.h"
#include "parameters/ValueText.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"

namespace tsv::ui {
class Button;
class Control;
class FileChooser;
class Image;
class Label;
class Menu;
class View;
class Window;
}  // namespace tsv::ui

namespace tsv::editor {

class FilterPanel;
class PopUpButton;
class ToolTipView;
class ValueEntryField;
class VXBarControl;
class VXBitmapLooper;

class TessivarEditor : public ui::Responder {
public:
    static constexpr double kWidth = 1040.0;
    static constexpr double kHeight = 600.0;
    static constexpr int kProgramCount = 16;
    // The bytes of a name a program slot keeps (as a preset bank does).
    static constexpr int kProgramNameLimit = 23;

    // Loop parameters of each channel (left, right).
    static constexpr int kLoopStart[2] = {vx::kLoopStartL, vx::kLoopStartR};
    static constexpr int kLoopEnd[2] = {vx::kLoopEndL, vx::kLoopEndR};
    static constexpr int kLoopOffset[2] = {vx::kLoopOffsetL, vx::kLoopOffsetR};
    static constexpr int kLoopIndex[2] = {vx::kLoopIndexL, vx::kLoopIndexR};

    // What the loop region means, for its tooltip (and the README).
    static const char* const kLoopRegionHelp;

    // Builds the content of the window (which must be kWidth x kHeight points) and
    // becomes its delegate. showAbout opens the about window.
    TessivarEditor(ui::Window& window, EditorHost& host, ui::FileChooser& chooser, std::function<void()> showAbout);
    ~TessivarEditor() override;

    // The folder with the default images (default_<n>.png): the bitmap menu offers
    // them, with thumbnails.
    void setDefaultImageFolder(const std::string& folder);
    // The factory presets in bank order: the program menu offers them in a submenu
    // "Factory Presets" (none without names).
    void setFactoryPresetNames(std::vector<std::string> names);

    // From the plug-in.
    void parameterChanged(int index, float value);
    void scanPositionChanged(int channel, float value);
    void bitmapChanged(int channel, std::unique_ptr<ui::Image> image);
    void showMessage(const std::string& text);
    // Values after a bank import or a program switch: written to the plug-in's
    // parameters and shown.
    void parameterValuesImported(const std::vector<float>& values);
    void programChanged(int slot);
    void programNamesChanged(const std::vector<std::string>& names);
    // The plug-in's running sample rate (it comes with the filter pictures): Cutoff
    // reads as a corner frequency from then on.
    void setSampleRate(double rate);
    // The tempo synced delays play at (it comes with the filter pictures; 0: their
    // plain times): with Sync Delay on, Delay L and R read as their notes at it.
    void setTempo(double tempo);
    // What the value texts depend on: the sample rate, every live value, the tempo.
    vx::ValueContext valueContext() const { return vx::ValueContext{sampleRate_, values_, tempo_}; }

    bool performAction(const ui::Selector& action, ui::Object* sender) override;

    // The widgets, for the window's owner and for tests.
    VXBitmapLooper* looper(int channel) const { return loopers_[channel != 0 ? 1 : 0]; }
    // The control of a parameter, or null when it is not offered.
    ui::Control* control(int index) const;
    // The bar slider of a parameter, or null when it has none.
    VXBarControl* slider(int index) const;
    ui::Label* valueLabel(int index) const;
    ui::Label* messageLabel() const { return message_; }
    // Both channels' live filter pictures and meters.
    FilterPanel* filterPanel() const { return filterPanel_.get(); }
    const std::vector<VXBarControl*>& sliders() const { return sliders_; }
    PopUpButton* programButton() const { return programButton_; }
    ToolTipView* toolTip() const { return toolTip_; }
    ValueEntryField* entryField() const { return entry_; }
    int currentProgram() const { return currentProgram_; }
    const std::vector<std::string>& programNames() const { return programNames_; }
    // Where the filter picture and the meters of a channel go (content coordinates).
    static ui::Rect filterPictureFrame(int channel);
    static ui::Rect meterFrame(int channel);
    ui::View* content() const;

    // The bitmap operation code of a menu action, or -1.
    static int operationCodeFor(const ui::Selector& action);
    // The channel a bitmap menu item acts on, from what the item carries.
    static std::optional<int> channelOfMenuItem(const ui::Object* sender);

    // Typed entry over a control (as its double click does); Return in the field
    // accepts, Escape cancels.
    void beginEntry(int index);
    // Renaming the current program in place (as the program menu's Rename does).
    void beginRename();

private:
    using Handler = void (TessivarEditor::*)(const ui::Selector& action, ui::Object* sender);
    struct ActionHandler {
        const char* action;
        Handler handler;
    };
    static const ActionHandler kActions[];
    void onLoopChanged(const ui::Selector& action, ui::Object* sender);
    void onOpenBitmap(const ui::Selector& action, ui::Object* sender);
    void onSaveBitmap(const ui::Selector& action, ui::Object* sender);
    void onDefaultImage(const ui::Selector& action, ui::Object* sender);
    void onValueChanged(const ui::Selector& action, ui::Object* sender);
    void onGesture(const ui::Selector& action, ui::Object* sender);
    void onReset(const ui::Selector& action, ui::Object* sender);
    void onEntry(const ui::Selector& action, ui::Object* sender);
    void onHovered(const ui::Selector& action, ui::Object* sender);
    void onUnhovered(const ui::Selector& action, ui::Object* sender);
    void onLooperHovered(const ui::Selector& action, ui::Object* sender);
    void onChoice(const ui::Selector& action, ui::Object* sender);
    void onProgram(const ui::Selector& action, ui::Object* sender);
    void onRename(const ui::Selector& action, ui::Object* sender);
    void onFactoryPreset(const ui::Selector& action, ui::Object* sender);
    void onBankFile(const ui::Selector& action, ui::Object* sender);
    void onAbout(const ui::Selector& action, ui::Object* sender);

    struct Offered {
        ui::Control* control = nullptr;
        ui::Label* value = nullptr;
    };

    void build();
    void buildProgramBar(ui::View& content);
    void addSection(ui::View& content, double x, double& y, double width, const char* title);
    // A row of the layout: one control, or two side by side; y moves down by the row.
    void addRow(ui::View& content, double x, double& y, double width, int first, int second, const char* label,
                double nameWidth, double valueWidth);
    // The control of a parameter's kind, with its name (and value) in `width` points.
    void addControl(ui::View& content, double x, double y, double width, int index, const char* label,
                    double nameWidth, double valueWidth);
    void addSlider(ui::View& content, double x, double y, double nameWidth, double barWidth, double valueWidth, int index,
                   const char* shortName = nullptr);
    void addToggle(ui::View& content, double x, double y, double width, int index, const char* title);
    void addChoice(ui::View& content, double x, double y, double nameWidth, double width, int index, const char* name);
    std::unique_ptr<ui::Menu> choiceMenu(int index);
    std::unique_ptr<ui::Menu> programMenu();
    void appendDefaultImages(ui::Menu& menu, int channel);
    void loopChanged(const ui::Selector& action, VXBitmapLooper& looper);
    void openBitmap(int channel);
    void saveBitmap(int channel);
    void chooseBankFile(bool exporting);
    void controlChanged(ui::Control& control);
    void setByUser(int index, float value);
    void showValue(int index, float value);
    // `text` (the value as shown) as it fits the value label.
    std::string fittedText(int index, float value, const std::string& text, const ui::Label& label) const;
    void showHover(ui::View& view, const std::string& text);
    // Name, value and unit, and what the parameter does.
    std::string hoverText(int index, float value) const;
    void endEntry();
    bool dropFiles(ui::Point windowPoint, const std::vector<std::string>& paths);
    int channelOf(ui::Object* sender) const;
    void refreshProgramTitle();

    ui::Window& window_;
    EditorHost& host_;
    ui::FileChooser& chooser_;
    std::function<void()> showAbout_;
    std::array<VXBitmapLooper*, 2> loopers_{};
    std::vector<VXBarControl*> sliders_;
    std::array<Offered, vx::kParameterCount> offered_{};
    ui::Label* message_ = nullptr;
    PopUpButton* programButton_ = nullptr;
    ToolTipView* toolTip_ = nullptr;
    ValueEntryField* entry_ = nullptr;
    std::unique_ptr<ui::View> retired_;   // a closed entry field, kept until the next one closes
    ui::View* hovered_ = nullptr;
    int entryIndex_ = -1;   // the parameter typed into, -2 for the program name
    int currentProgram_ = 0;
    std::vector<std::string> programNames_;
    std::vector<std::string> factoryPresetNames_;
    struct DefaultImage {
        int number;
        std::string path;
        std::shared_ptr<const ui::Image> thumbnail;
    };
    std::vector<DefaultImage> defaults_;
    std::unique_ptr<FilterPanel> filterPanel_;
    double sampleRate_ = 0.0;
    double tempo_ = 120.0;
    std::array<float, vx::kParameterCount> values_{};
};

}  // namespace tsv::editor
