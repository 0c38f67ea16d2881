#include "editor/TessivarUi.h"

#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>

#include <cstring>
#include <utility>
#include <vector>

#include "editor/NSAboutPanelController.h"
#include "editor/ParameterTable.h"
#include "editor/TessivarEditor.h"
#include "presets/ProgramTessivar.h"
#include "platform/ui/Image.h"
#include "platform/ui/PathPromptView.h"
#include "platform/ui/X11Connection.h"
#include "platform/ui/X11Window.h"

namespace tsv::editor {

namespace {

constexpr std::uint32_t kPortControl = 61;
constexpr std::uint32_t kPortNotify = 62;
constexpr std::uint32_t kPortScanL = 59;
constexpr std::uint32_t kPortScanR = 60;

const void* feature(const LV2_Feature* const* features, const char* uri) {
    for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f) {
        if (std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
    }
    return nullptr;
}

bool hasFeature(const LV2_Feature* const* features, const char* uri) {
    for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f) {
        if (std::strcmp((*f)->URI, uri) == 0) return true;
    }
    return false;
}

}  // namespace

std::unique_ptr<TessivarUi> TessivarUi::create(const std::string& bundlePath, LV2UI_Write_Function write,
                                               LV2UI_Controller controller, const LV2_Feature* const* features,
                                               std::string& error) {
    const auto* map = static_cast<const LV2_URID_Map*>(feature(features, LV2_URID__map));
    if (map == nullptr) {
        error = "the host offers no urid:map";
        return nullptr;
    }
    if (write == nullptr) {
        error = "the host gave no write function";
        return nullptr;
    }
    auto connection = ui::X11Connection::open();
    if (!connection) {
        error = "cannot open the X display";
        return nullptr;
    }
    std::unique_ptr<TessivarUi> ui(new TessivarUi(bundlePath, write, controller, *map, std::move(connection)));
    const bool embedded = hasFeature(features, LV2_UI__parent);
    ui->open(embedded ? reinterpret_cast<unsigned long>(feature(features, LV2_UI__parent)) : 0ul);
    if (const auto* resize = static_cast<const LV2UI_Resize*>(feature(features, LV2_UI__resize)))
        resize->ui_resize(resize->handle, static_cast<int>(TessivarEditor::kWidth), static_cast<int>(TessivarEditor::kHeight));
    // The defaults until the plug-in answers: a host need not send the ports' values.
    ui->showDefaults();
    ui->requestBitmaps();
    return ui;
}

TessivarUi::TessivarUi(std::string bundlePath, LV2UI_Write_Function write, LV2UI_Controller controller,
                       const LV2_URID_Map& map, std::unique_ptr<ui::X11Connection> connection)
    : bundlePath_(std::move(bundlePath)),
      write_(write),
      controller_(controller),
      connection_(std::move(connection)),
      chooser_([this](const ui::FileChooser::Request& r, ui::FileChooser::Completion done) { prompt(r, std::move(done)); }) {
    urids_.map_all(&map);
    lv2_atom_forge_init(&forge_, const_cast<LV2_URID_Map*>(&map));
}

TessivarUi::~TessivarUi() {
    editor_.reset();
    about_.reset();
}

void TessivarUi::open(unsigned long parent) {
    topLevel_ = parent == 0;
    window_ = std::make_unique<ui::X11Window>(*connection_, static_cast<::Window>(parent),
                                              ui::Size{TessivarEditor::kWidth, TessivarEditor::kHeight}, "Tessivar",
                                              clock_);
    window_->setCloseHandler([this]() { closed_ = true; });
    NSAboutPanelController::Options options;
    options.bundlePath = bundlePath_;
    about_ = std::make_unique<NSAboutPanelController>(options, connection_.get(), clock_);
    editor_ = std::make_unique<TessivarEditor>(*window_, *this, chooser_, [this]() { about_->showWindow(); });
    if (!topLevel_) window_->show();
}

LV2UI_Widget TessivarUi::widget() const { return reinterpret_cast<LV2UI_Widget>(static_cast<uintptr_t>(window_->xid())); }

int TessivarUi::idle() {
    retiredPrompt_.reset();
    connection_->processPendingEvents();
    window_->update();
    if (promptWindow_) promptWindow_->update();
    chooser_.poll();
    about_->poll();
    return closed_ ? 1 : 0;
}

int TessivarUi::show() {
    closed_ = false;
    window_->show();
    return 0;
}

int TessivarUi::hide() {
    XUnmapWindow(connection_->display(), window_->xid());
    XFlush(connection_->display());
    return 0;
}

void TessivarUi::prompt(const ui::FileChooser::Request& request, ui::FileChooser::Completion done) {
    promptWindow_ = std::make_unique<ui::X11Window>(*connection_, 0, ui::Size{440.0, 110.0}, request.title, clock_);
    // The prompt answers once: by a key, or by the window manager's close button.
    auto answered = std::make_shared<bool>(false);
    auto finish = [this, answered, done = std::move(done)](std::optional<std::string> path) {
        if (*answered) return;
        *answered = true;
        // Called from the prompt's own event handlers: the window goes at the next idle.
        retiredPrompt_ = std::move(promptWindow_);
        done(std::move(path));
    };
    auto* view = promptWindow_->setContentView(
        std::make_unique<ui::PathPromptView>(ui::Rect{0.0, 0.0, 440.0, 110.0}, request.title, request.suggestedName, finish));
    promptWindow_->makeFirstResponder(view);
    promptWindow_->setCloseHandler([finish]() { finish(std::nullopt); });
    promptWindow_->show();
}

void TessivarUi::writeParameter(int index, float value) {
    if (index < 0 || index >= ParameterTable::kCount) return;
    write_(controller_, static_cast<std::uint32_t>(index), sizeof(float), 0, &value);
}

void TessivarUi::sendAtom(const LV2_Atom* atom) {
    write_(controller_, kPortControl, lv2_atom_total_size(atom), urids_.atom_eventTransfer, atom);
}

void TessivarUi::sendPatchSetPath(LV2_URID property, const std::string& path) {
    std::vector<std::uint8_t> buffer(path.size() + 256);
    lv2_atom_forge_set_buffer(&forge_, buffer.data(), buffer.size());
    LV2_Atom_Forge_Frame frame;
    auto* msg = reinterpret_cast<LV2_Atom*>(lv2_atom_forge_object(&forge_, &frame, 0, urids_.patch_Set));
    lv2_atom_forge_key(&forge_, urids_.patch_property);
    lv2_atom_forge_urid(&forge_, property);
    lv2_atom_forge_key(&forge_, urids_.patch_value);
    lv2_atom_forge_path(&forge_, path.c_str(), static_cast<std::uint32_t>(path.size()));
    lv2_atom_forge_pop(&forge_, &frame);
    if (msg != nullptr) sendAtom(msg);
}

void TessivarUi::sendPatchSetTuple(LV2_URID property, int channel, int code, const std::string* path) {
    std::vector<std::uint8_t> buffer((path ? path->size() : 0) + 256);
    lv2_atom_forge_set_buffer(&forge_, buffer.data(), buffer.size());
    LV2_Atom_Forge_Frame frame, tuple;
    auto* msg = reinterpret_cast<LV2_Atom*>(lv2_atom_forge_object(&forge_, &frame, 0, urids_.patch_Set));
    lv2_atom_forge_key(&forge_, urids_.patch_property);
    lv2_atom_forge_urid(&forge_, property);
    lv2_atom_forge_key(&forge_, urids_.patch_value);
    lv2_atom_forge_tuple(&forge_, &tuple);
    lv2_atom_forge_int(&forge_, channel);
    if (path) lv2_atom_forge_path(&forge_, path->c_str(), static_cast<std::uint32_t>(path->size()));
    else lv2_atom_forge_int(&forge_, code);
    lv2_atom_forge_pop(&forge_, &tuple);
    lv2_atom_forge_pop(&forge_, &frame);
    if (msg != nullptr) sendAtom(msg);
}

void TessivarUi::loadBitmap(int channel, const std::string& path) {
    sendPatchSetPath(channel == 0 ? urids_.tsv_bitmapL : urids_.tsv_bitmapR, path);
}

void TessivarUi::runBitmapOperation(int channel, int code) {
    sendPatchSetTuple(urids_.tsv_bitmapOperation, channel != 0 ? 1 : 0, code, nullptr);
}

void TessivarUi::saveBitmap(int channel, const std::string& path) {
    sendPatchSetTuple(urids_.tsv_bitmapSave, channel != 0 ? 1 : 0, 0, &path);
}

void TessivarUi::exportBank(const std::string& path) { sendPatchSetPath(urids_.tsv_bankExport, path); }

void TessivarUi::importBank(const std::string& path) { sendPatchSetPath(urids_.tsv_bankImport, path); }

void TessivarUi::requestBitmaps() {
    std::uint8_t buffer[64];
    lv2_atom_forge_set_buffer(&forge_, buffer, sizeof buffer);
    LV2_Atom_Forge_Frame frame;
    auto* msg = reinterpret_cast<LV2_Atom*>(lv2_atom_forge_object(&forge_, &frame, 0, urids_.patch_Get));
    lv2_atom_forge_pop(&forge_, &frame);
    if (msg != nullptr) sendAtom(msg);
}

void TessivarUi::portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer) {
    if (buffer == nullptr) return;
    if (format == 0) {
        if (size != sizeof(float)) return;
        float value;
        std::memcpy(&value, buffer, sizeof value);
        if (port < static_cast<std::uint32_t>(ParameterTable::kCount)) editor_->parameterChanged(static_cast<int>(port), value);
        else if (port == kPortScanL) editor_->scanPositionChanged(0, value);
        else if (port == kPortScanR) editor_->scanPositionChanged(1, value);
        return;
    }
    if (format == urids_.atom_eventTransfer && port == kPortNotify && size >= sizeof(LV2_Atom)) {
        const auto* atom = static_cast<const LV2_Atom*>(buffer);
        if (lv2_atom_total_size(atom) <= size) handleNotification(atom);
    }
}

void TessivarUi::showDefaults() {
    for (int i = 0; i < ParameterTable::kCount; ++i)
        editor_->parameterChanged(i, ParameterTable::clamp(i, vx::ProgramTessivar<float, int>::initial_values[i]));
}

void TessivarUi::handleNotification(const LV2_Atom* atom) {
    if (atom->type != urids_.atom_Object && atom->type != urids_.atom_Blank) return;
    const auto* obj = reinterpret_cast<const LV2_Atom_Object*>(atom);
    // What only the editor reads comes as tsv:Notify; older plug-ins sent patch:Set.
    if (obj->body.otype != urids_.patch_Set && obj->body.otype != urids_.tsv_Notify) return;
    const LV2_Atom* property = nullptr;
    const LV2_Atom* value = nullptr;
    lv2_atom_object_get(obj, urids_.patch_property, &property, urids_.patch_value, &value, 0);
    if (property == nullptr || value == nullptr || property->type != urids_.atom_URID) return;
    const LV2_URID key = reinterpret_cast<const LV2_Atom_URID*>(property)->body;

    if ((key == urids_.tsv_bitmapPngL || key == urids_.tsv_bitmapPngR) && value->type == urids_.atom_Chunk) {
        auto image = ui::Image::fromPngData(static_cast<const std::uint8_t*>(LV2_ATOM_BODY_CONST(value)), value->size);
        if (image) editor_->bitmapChanged(key == urids_.tsv_bitmapPngL ? 0 : 1, std::move(image));
        else editor_->showMessage("A bitmap arrived that is not a readable PNG image.");
    } else if (key == urids_.tsv_message && value->type == urids_.atom_String) {
        const char* text = static_cast<const char*>(LV2_ATOM_BODY_CONST(value));
        editor_->showMessage(std::string(text, strnlen(text, value->size)));
    } else if (key == urids_.tsv_parameterValues && value->type == urids_.atom_Vector) {
        const auto* vec = reinterpret_cast<const LV2_Atom_Vector*>(value);
        if (vec->body.child_type != urids_.atom_Float || vec->body.child_size != sizeof(float)) return;
        const std::size_t n = (value->size - sizeof(LV2_Atom_Vector_Body)) / sizeof(float);
        std::vector<float> values(n);
        std::memcpy(values.data(), vec + 1, n * sizeof(float));
        editor_->parameterValuesImported(values);
    }
}

}  // namespace tsv::editor
