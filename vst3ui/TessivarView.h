#pragma once
// The editor of the VST3 plug-in: the Tessivar editor window embedded in the host's X11
// window (kPlatformTypeX11EmbedWindowID), run by the host's run loop (IRunLoop from the
// frame: the X connection's descriptor and a timer; no thread of its own), scaled by the
// host's content scale factor and by the size the host gives it.
//
// The editor's edits reach the host through the controller (beginEdit, performEdit,
// endEdit); the host's values and the program names come back through the controller's
// EditorLink. Bitmaps, file and bank requests go to the processor as messages; each
// timer tick polls the processor (tsv.monitor), which answers with the filter pictures,
// meters, bitmaps, names and messages that are due (docs/vst3.md).
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "base/source/fobject.h"
#include "editor/EditorHost.h"
#include "platform/ui/SteadyClock.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "vst3/EditorLink.h"
#include "vst3/TessivarController.h"
#include "vst3/Ids.h"

namespace tsv::ui {
class X11Connection;
class X11Window;
}  // namespace tsv::ui

namespace tsv::editor {
class NSAboutPanelController;
class PathPrompts;
class TessivarEditor;
}  // namespace tsv::editor

namespace tsv::vst3ui {

class TessivarView : public Steinberg::FObject,
                     public Steinberg::IPlugView,
                     public Steinberg::IPlugViewContentScaleSupport,
                     public Steinberg::Linux::IEventHandler,
                     public Steinberg::Linux::ITimerHandler,
                     public editor::EditorHost,
                     public vst3::EditorLink {
public:
    // How often the timer runs the editor's periodic work and polls the processor.
    static constexpr Steinberg::Linux::TimerInterval kTimerMilliseconds = 30;
    // The scales the editor is drawn at (content scale factor, or the host's size).
    static constexpr double kSmallestScale = 0.5;
    static constexpr double kLargestScale = 4.0;

    // The view holds a reference to its controller.
    explicit TessivarView(vst3::TessivarController& controller);
    ~TessivarView() override;

    // The controller's view maker.
    static Steinberg::IPlugView* make(vst3::TessivarController& controller);

    // ---- IPlugView ----
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;
    Steinberg::tresult PLUGIN_API onWheel(float) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16, Steinberg::int16, Steinberg::int16) override {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16, Steinberg::int16, Steinberg::int16) override {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
    Steinberg::tresult PLUGIN_API canResize() override { return Steinberg::kResultTrue; }
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

    // ---- IPlugViewContentScaleSupport ----
    Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

    // ---- the host's run loop ----
    void PLUGIN_API onFDIsSet(Steinberg::Linux::FileDescriptor fd) override;
    void PLUGIN_API onTimer() override;

    // ---- EditorHost ----
    void writeParameter(int index, float value) override;
    void beginGesture(int index) override;
    void endGesture(int index) override;
    void loadBitmap(int channel, const std::string& path) override;
    void runBitmapOperation(int channel, int code) override;
    void saveBitmap(int channel, const std::string& path) override;
    void exportBank(const std::string& path) override;
    void importBank(const std::string& path) override;
    void requestBitmaps() override;
    void selectProgram(int slot) override;
    void renameProgram(int slot, const std::string& name) override;
    void storeProgram(int slot) override;
    void loadFactoryPreset(int index) override;

    // ---- EditorLink ----
    void parameter_changed(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue normalized) override;
    void program_names_changed(const std::vector<std::string>& names) override;
    void processor_message(Steinberg::Vst::IMessage& message) override;

    // The editor while attached (null otherwise), its X window, and the scale: for tests.
    editor::TessivarEditor* editor() const { return editor_.get(); }
    ui::X11Window* window() const { return window_.get(); }
    double scale() const { return scale_; }

    OBJ_METHODS(TessivarView, Steinberg::FObject)
    DEFINE_INTERFACES
        DEF_INTERFACE(Steinberg::IPlugView)
        DEF_INTERFACE(Steinberg::IPlugViewContentScaleSupport)
        DEF_INTERFACE(Steinberg::Linux::IEventHandler)
        DEF_INTERFACE(Steinberg::Linux::ITimerHandler)
    END_DEFINE_INTERFACES(Steinberg::FObject)
    REFCOUNT_METHODS(Steinberg::FObject)

private:
    // One round of the editor's event handling and drawing.
    void runEvents();
    void poll(bool everything);
    // A change of a program or a parameter, as the host records one touch.
    void edit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue normalized);
    void detach();

    Steinberg::IPtr<vst3::TessivarController> owner_;
    vst3::TessivarController& controller_;
    Steinberg::IPlugFrame* frame_ = nullptr;
    Steinberg::Linux::IRunLoop* runLoop_ = nullptr;
    double scale_ = 1.0;
    // Whether the host gave a content scale factor; without one the X server's Xft.dpi
    // sets the scale when the view is attached.
    bool scaleGiven_ = false;
    ui::SteadyClock clock_;
    std::unique_ptr<ui::X11Connection> connection_;
    std::unique_ptr<ui::X11Window> window_;
    std::unique_ptr<editor::PathPrompts> prompts_;
    std::unique_ptr<editor::NSAboutPanelController> about_;
    std::unique_ptr<editor::TessivarEditor> editor_;
    // The parameters in a gesture of the editor's (begun, not yet ended).
    std::array<bool, vst3::kParameterCount> inGesture_{};
};

}  // namespace tsv::vst3ui
