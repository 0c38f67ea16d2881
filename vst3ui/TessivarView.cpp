/*
 * Embeds the editor in a host's X11 window and carries traffic both ways between it and the VST3
 * controller. attached() builds the connection, window and editor, fills the editor from the
 * controller and then registers with the host's run loop, whose callbacks drive events and polling
 * from there on; detach() undoes this. Parameter and program changes leave as edit gestures, while
 * work on bitmaps, banks, presets and stored programs leaves as messages. What comes back through
 * the controller is dropped while there is no editor, since a non-null editor_ marks the attached
 * state.
 */
#include "vst3ui/TessivarView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "editor/FactoryPresetNames.h"
#include "editor/FilterPanel.h"
#include "editor/NSAboutPanelController.h"
#include "editor/PathPrompts.h"
#include "editor/TessivarEditor.h"
#include "editor/TessivarUi.h"
#include "platform/ui/Image.h"
#include "platform/ui/X11Connection.h"
#include "platform/ui/X11Window.h"
#include "vst3/BundleFolder.h"
#include "vst3/ParameterScale.h"
#include "vst3/TessivarController.h"
#include "vst3/Utf16Text.h"

namespace tsv::vst3ui {

using namespace Steinberg;
using namespace Steinberg::Vst;
using editor::TessivarEditor;

namespace {

// A binary attribute as bytes; false when the message has none of that name.
bool binary(IAttributeList* attributes, const char* key, const void*& data, uint32& size) {
    // Cleared first because processor_message() reuses one data and size pair for several
    // attributes; an absent one must not show the previous one's bytes.
    data = nullptr;
    size = 0;
    return attributes && attributes->getBinary(key, data, size) == kResultOk && data != nullptr;
}

// Copies up to the first zero or the attribute's size, whichever comes first, so the sender need
// not include a terminator. A missing attribute gives an empty text.
std::string text_of(IAttributeList* attributes, const char* key) {
    const void* data = nullptr;
    uint32 size = 0;
    if (!binary(attributes, key, data, size)) return {};
    const auto* text = static_cast<const char*>(data);
    return std::string(text, strnlen(text, size));
}

}  // namespace

TessivarView::TessivarView(vst3::TessivarController& controller)
    : owner_(&controller),
      controller_(controller) {}

TessivarView::~TessivarView() { detach(); }

IPlugView* TessivarView::make(vst3::TessivarController& controller) { return new TessivarView(controller); }

tresult PLUGIN_API TessivarView::isPlatformTypeSupported(FIDString type) {
    return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API TessivarView::setFrame(IPlugFrame* frame) {
    // The frame lives as long as the view is attached; the run loop is asked for at attached().
    frame_ = frame;
    return kResultOk;
}

tresult PLUGIN_API TessivarView::attached(void* parent, FIDString type) {
    // A second attach without removed() between is refused, as it would replace the objects the
    // first one registered.
    if (editor_ || parent == nullptr || isPlatformTypeSupported(type) != kResultTrue) return kResultFalse;
    // Without the host's run loop nothing would run the editor's events.
    if (!frame_ || frame_->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&runLoop_)) != kResultOk ||
        !runLoop_) {
        runLoop_ = nullptr;
        return kResultFalse;
    }
    connection_ = ui::X11Connection::open();
    if (!connection_) {
        // The run loop reference is already held at this point; detach() gives it back.
        detach();
        return kResultFalse;
    }
    const std::string bundle = vst3::BundleFolder::resources();
    const double before = scale_;
    // A factor from setContentScaleFactor() takes precedence. Otherwise the display's resources
    // help choose the scale, which is why the connection is opened first.
    if (!scaleGiven_) scale_ = editor::TessivarUi::chooseScale(nullptr, XResourceManagerString(connection_->display()));
    window_ = std::make_unique<ui::X11Window>(*connection_, static_cast<::Window>(reinterpret_cast<uintptr_t>(parent)),
                                              ui::Size{TessivarEditor::kWidth, TessivarEditor::kHeight}, "Tessivar",
                                              clock_);
    window_->setScale(scale_);
    editor::NSAboutPanelController::Options options;
    options.bundlePath = bundle;
    about_ = std::make_unique<editor::NSAboutPanelController>(options, connection_.get(), clock_);
    prompts_ = std::make_unique<editor::PathPrompts>(*connection_, clock_);
    // The editor is built from the window and the chooser, and its callback uses about_, so all
    // three are made before it and outlive it in detach().
    editor_ = std::make_unique<TessivarEditor>(*window_, *this, prompts_->chooser(), [this]() { about_->showWindow(); });
    if (!bundle.empty()) {
        editor_->setDefaultImageFolder(bundle);
        editor_->setFactoryPresetNames(editor::FactoryPresetNames::inBundle(bundle));
    }
    // What the controller holds now: the values, the names, the program.
    for (ParamID id = 0; id <= vst3::kProgramParameterId; ++id) parameter_changed(id, controller_.getParamNormalized(id));
    editor_->programNamesChanged(controller_.program_names());
    // The link is made once the editor holds the current values; from here the controller can call
    // into this view.
    controller_.set_link(this);
    window_->show();
    if (scale_ != before && frame_) {
        // The host asked for the size at the scale before.
        ViewRect rect;
        // window_ exists now, so this gives the pixel size at the new scale.
        getSize(&rect);
        frame_->resizeView(this, &rect);
    }
    // Registered last: both callbacks use the connection, window, prompts and editor made above.
    runLoop_->registerEventHandler(this, ConnectionNumber(connection_->display()));
    runLoop_->registerTimer(this, kTimerMilliseconds);
    poll(true);
    return kResultOk;
}

// Asks for monitoring to stop before detaching, so the processor need not go on measuring for a
// closed editor.
tresult PLUGIN_API TessivarView::removed() {
    if (!editor_) return kResultFalse;
    controller_.request(vst3::message::kMonitor, {{"on", 0}});
    detach();
    return kResultOk;
}

// Also serves the destructor and a failed attached(), so each step must cope with members that
// were never set. Callbacks stop first, then the controller's link, and only then do the objects
// they use go away.
void TessivarView::detach() {
    if (runLoop_) {
        runLoop_->unregisterEventHandler(this);
        runLoop_->unregisterTimer(this);
        runLoop_->release();
        runLoop_ = nullptr;
    }
    controller_.drop_link(this);
    // Every open gesture ends: the host would otherwise wait for it.
    for (std::size_t i = 0; i < inGesture_.size(); ++i)
        if (inGesture_[i]) endGesture(static_cast<int>(i));
    // Reverse order of construction: the connection goes last because the window, prompts and
    // about panel were made with it.
    editor_.reset();
    about_.reset();
    prompts_.reset();
    window_.reset();
    connection_.reset();
}

// Before the window exists the size comes from the scale, rounded to the nearest pixel; afterwards
// the window's actual pixels count, including a size set through onSize().
tresult PLUGIN_API TessivarView::getSize(ViewRect* size) {
    if (!size) return kInvalidArgument;
    int width = static_cast<int>(TessivarEditor::kWidth * scale_ + 0.5);
    int height = static_cast<int>(TessivarEditor::kHeight * scale_ + 0.5);
    if (window_) {
        width = window_->pixelWidth();
        height = window_->pixelHeight();
    }
    *size = ViewRect(0, 0, width, height);
    return kResultOk;
}

tresult PLUGIN_API TessivarView::checkSizeConstraint(ViewRect* rect) {
    if (!rect) return kInvalidArgument;
    // The content keeps its proportions: the scale that fits the rectangle, within the
    // editor's scales.
    const double fit = std::min(rect->getWidth() / TessivarEditor::kWidth, rect->getHeight() / TessivarEditor::kHeight);
    // The smaller ratio wins: a rectangle twice the editor's width but exactly its height gives 1,
    // so the width is cut back. The left and top edges stay where the host put them.
    const double scale = std::clamp(std::isfinite(fit) ? fit : 1.0, kSmallestScale, kLargestScale);
    rect->right = rect->left + static_cast<int32>(TessivarEditor::kWidth * scale + 0.5);
    rect->bottom = rect->top + static_cast<int32>(TessivarEditor::kHeight * scale + 0.5);
    return kResultTrue;
}

tresult PLUGIN_API TessivarView::onSize(ViewRect* newSize) {
    if (!newSize || newSize->getWidth() < 1 || newSize->getHeight() < 1) return kInvalidArgument;
    if (window_) window_->resizeToPixels(newSize->getWidth(), newSize->getHeight());
    return kResultOk;
}

// Works before or after attached(): the factor is kept for the window to come, or applied at once
// and the host asked for the matching size. Zero, negative and non-finite factors change nothing.
tresult PLUGIN_API TessivarView::setContentScaleFactor(ScaleFactor factor) {
    if (!std::isfinite(factor) || factor <= 0.0f) return kInvalidArgument;
    scale_ = std::clamp(static_cast<double>(factor), kSmallestScale, kLargestScale);
    scaleGiven_ = true;
    if (window_) {
        window_->setScale(scale_);
        ViewRect rect;
        getSize(&rect);
        if (frame_) frame_->resizeView(this, &rect);
    }
    return kResultTrue;
}

void PLUGIN_API TessivarView::onFDIsSet(Linux::FileDescriptor) { runEvents(); }

void PLUGIN_API TessivarView::onTimer() {
    // The prompts and the about panel exist whenever editor_ does, so this one test covers the
    // calls below.
    if (!editor_) return;
    prompts_->retire();
    runEvents();
    prompts_->poll();
    about_->poll();
    // Repeated at each tick because the processor measures for the monitor only while an editor
    // keeps polling.
    poll(false);
}

// Shared by the descriptor handler and the timer. Events are handled first so that the updates
// show their effects.
void TessivarView::runEvents() {
    if (!connection_) return;
    connection_->processPendingEvents();
    window_->update();
    prompts_->update();
}

// With everything set, the request asks for the full set of data, as a new editor needs; the
// timer's polls ask only for what is due.
void TessivarView::poll(bool everything) {
    controller_.request(vst3::message::kMonitor, {{"on", 1}, {"all", everything ? 1 : 0}});
}

// ---- the editor's requests ----------------------------------------------------------------

void TessivarView::edit(ParamID id, ParamValue normalized) {
    // A complete gesture for a single change. setParamNormalized() updates the controller's own
    // value and performEdit() reports it to the host, so both are needed.
    controller_.beginEdit(id);
    controller_.setParamNormalized(id, normalized);
    controller_.performEdit(id, normalized);
    controller_.endEdit(id);
}

void TessivarView::writeParameter(int index, float value) {
    if (index < 0 || index >= static_cast<int>(vst3::kParameterCount)) return;
    const auto id = static_cast<ParamID>(index);
    const ParamValue normalized = vst3::ParameterScale::to_normalized(id, value);
    // Outside a gesture the value gets its own begin and end. Inside one, beginGesture() has
    // already sent the begin, and a drag of many values stays one edit for the host.
    if (!inGesture_[id]) {
        edit(id, normalized);
        return;
    }
    controller_.setParamNormalized(id, normalized);
    controller_.performEdit(id, normalized);
}

void TessivarView::beginGesture(int index) {
    // The flag keeps begins and ends paired: a repeated begin sends no second beginEdit(), and
    // endGesture() ignores an end without a begin.
    if (index < 0 || index >= static_cast<int>(vst3::kParameterCount) || inGesture_[std::size_t(index)]) return;
    inGesture_[std::size_t(index)] = true;
    controller_.beginEdit(static_cast<ParamID>(index));
}

void TessivarView::endGesture(int index) {
    if (index < 0 || index >= static_cast<int>(vst3::kParameterCount) || !inGesture_[std::size_t(index)]) return;
    inGesture_[std::size_t(index)] = false;
    controller_.endEdit(static_cast<ParamID>(index));
}

void TessivarView::loadBitmap(int channel, const std::string& path) {
    controller_.request(vst3::message::kLoadBitmap, {{"channel", channel != 0 ? 1 : 0}}, "path", path);
}

void TessivarView::runBitmapOperation(int channel, int code) {
    controller_.request(vst3::message::kBitmapOperation, {{"channel", channel != 0 ? 1 : 0}, {"code", code}});
}

void TessivarView::saveBitmap(int channel, const std::string& path) {
    controller_.request(vst3::message::kSaveBitmap, {{"channel", channel != 0 ? 1 : 0}}, "path", path);
}

void TessivarView::exportBank(const std::string& path) { controller_.request(vst3::message::kExportBank, {}, "path", path); }

void TessivarView::importBank(const std::string& path) { controller_.request(vst3::message::kImportBank, {}, "path", path); }

void TessivarView::requestBitmaps() { poll(true); }

void TessivarView::selectProgram(int slot) {
    if (slot < 0 || slot >= vst3::kProgramCount) return;
    // Slot s of N becomes s / (N - 1), so the first slot is 0 and the last is 1.
    // parameter_changed() reverses this.
    edit(vst3::kProgramParameterId, double(slot) / (vst3::kProgramCount - 1));
}

void TessivarView::renameProgram(int slot, const std::string& name) {
    String128 text{};
    // 128 counts the terminating zero, leaving 127 units for the name; a longer one is cut.
    vst3::Utf16Text::copy(name, text, 128);
    controller_.setProgramName(vst3::kProgramListId, slot, text);
}

void TessivarView::storeProgram(int slot) { controller_.request(vst3::message::kStoreProgram, {{"index", slot}}); }

void TessivarView::loadFactoryPreset(int index) {
    controller_.request(vst3::message::kFactoryPreset, {{"index", index}});
}

// ---- what the controller tells --------------------------------------------------------------

void TessivarView::parameter_changed(ParamID id, ParamValue normalized) {
    // Reached directly from attached() as well as from the controller. Ids that are neither a
    // parameter nor the program are ignored.
    if (!editor_) return;
    if (id < vst3::kParameterCount) {
        editor_->parameterChanged(static_cast<int>(id),
                                  static_cast<float>(vst3::ParameterScale::to_plain(id, normalized)));
    } else if (id == vst3::kProgramParameterId) {
        // s / (N - 1) times N is s plus a fraction below 1 for all but the last slot, so floor
        // gives s. The last slot gives N, which the next line holds to N - 1.
        const double slot = std::floor(std::clamp(normalized, 0.0, 1.0) * vst3::kProgramCount);
        editor_->programChanged(static_cast<int>(std::min<double>(slot, vst3::kProgramCount - 1)));
    }
}

void TessivarView::program_names_changed(const std::vector<std::string>& names) {
    if (editor_) editor_->programNamesChanged(names);
}

// Sorts by message id; an unknown id does nothing. A monitor frame may carry any subset of its
// attributes, each shown independently.
void TessivarView::processor_message(IMessage& message) {
    if (!editor_ || !message.getMessageID()) return;
    const std::string id = message.getMessageID();
    IAttributeList* attributes = message.getAttributes();
    const void* data = nullptr;
    uint32 size = 0;
    if (id == vst3::message::kMonitorFrame) {
        editor::FilterPanel* panel = editor_->filterPanel();
        if (!panel) return;
        if (binary(attributes, "state", data, size) &&
            panel->showFilterState(static_cast<const float*>(data), size / sizeof(float))) {
            // The state's first float is the sample rate, read only once the panel has accepted
            // the block. The tempo and loop gain follow because they draw on the state just shown.
            editor_->setSampleRate(static_cast<const float*>(data)[0]);
            editor_->setTempo(panel->tempo());
            panel->showLoopGain(editor_->valueContext().values);
        }
        if (binary(attributes, "meters", data, size))
            panel->showMeters(static_cast<const float*>(data), size / sizeof(float), clock_.now());
        // Takes exactly one float per channel, 8 bytes together; another size is ignored rather
        // than read past its end.
        if (binary(attributes, "scan", data, size) && size == 2 * sizeof(float)) {
            for (int channel = 0; channel < 2; ++channel)
                editor_->scanPositionChanged(channel, static_cast<const float*>(data)[channel]);
        }
    } else if (id == vst3::message::kBitmap) {
        int64 channel = 0;
        if (!attributes || attributes->getInt("channel", channel) != kResultOk || !binary(attributes, "png", data, size))
            return;
        auto image = ui::Image::fromPngData(static_cast<const std::uint8_t*>(data), size);
        // A failed decode leaves the editor's bitmap as it was and tells the user instead.
        if (image) editor_->bitmapChanged(channel != 0 ? 1 : 0, std::move(image));
        else editor_->showMessage("A bitmap arrived that is not a readable PNG image.");
    } else if (id == vst3::message::kText) {
        editor_->showMessage(text_of(attributes, "text"));
    }
}

}  // namespace tsv::vst3ui
