/*
 * Ties the editor to an LV2 host over X11. create() takes what it needs from the host's features,
 * opens() the window with its editor, then asks the plug-in for its state. Editor requests leave
 * through write_, either as plain floats on parameter ports or as patch messages on the control
 * port, all built with the one forge_, which is pointed at a new buffer for each message. Host
 * data enters through portEvent(), which routes floats directly and passes atoms to
 * handleNotification(). Events, prompts and the monitor renewal advance only while the host keeps
 * calling idle().
 */
#include "editor/TessivarUi.h"

#include <lv2/atom/util.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "editor/FactoryPresetNames.h"
#include "editor/FilterPanel.h"
#include "editor/NSAboutPanelController.h"
#include "editor/PathPrompts.h"
#include "editor/TessivarEditor.h"
#include "lv2/FeatureList.h"
#include "lv2/PortIndex.h"
#include "platform/ui/Image.h"
#include "platform/ui/X11Connection.h"
#include "platform/ui/X11Window.h"

namespace tsv::editor {

namespace {

using lv2::kPortControl;
using lv2::kPortNotify;
using lv2::kPortScanL;
using lv2::kPortScanR;
// How often the UI renews its interest in the filter pictures' messages (the plug-in
// keeps sending for three seconds after each).
constexpr double kMonitorRenewal = 1.0;

}  // namespace

// The host's scale wins, then the desktop's Xft.dpi against 96, then 1.0. A setting of 192 gives
// 2.0, while 480 gives 5.0 and is held at 4.0.
double TessivarUi::chooseScale(const float* hostScale, const char* resources) {
    double scale = 1.0;
    // A NaN would pass through the clamp below unchanged, so it has to be turned away here; an
    // unusable host scale falls back to the resources.
    if (hostScale != nullptr && std::isfinite(*hostScale) && *hostScale > 0.0f) {
        scale = *hostScale;
    } else if (resources != nullptr) {
        // "Xft.dpi:\t192" on a line of its own.
        const char* at = resources;
        while ((at = std::strstr(at, "Xft.dpi:")) != nullptr) {
            // Only a match at the start of a line counts, so a longer key that ends in the same
            // text is passed over. The test for the start of the string comes first because at[-1]
            // would read before it.
            if (at == resources || at[-1] == '\n') {
                const double dpi = std::strtod(at + 8, nullptr);
                // strtod skips the tab and returns 0 when no number follows, which leaves the
                // scale at 1.0.
                if (dpi > 0.0) scale = dpi / 96.0;
                break;
            }
            // Step over the rejected match (8 characters), or strstr would find it again forever.
            at += 8;
        }
    }
    return std::clamp(scale, 0.5, 4.0);
}

// Returns null with the reason in `error` when the URID map, the write function or the display is
// lacking; these are checked before anything is built. The other features are optional. The
// constructor has to run before the options are read, since their keys are compared with the
// mapped URIDs.
std::unique_ptr<TessivarUi> TessivarUi::create(const std::string& bundlePath, LV2UI_Write_Function write,
                                               LV2UI_Controller controller, const LV2_Feature* const* features,
                                               std::string& error) {
    const auto* map = static_cast<const LV2_URID_Map*>(lv2::feature_data(features, LV2_URID__map));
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
    ui->touch_ = static_cast<const LV2UI_Touch*>(lv2::feature_data(features, LV2_UI__touch));
    ui->hostResize_ = static_cast<const LV2UI_Resize*>(lv2::feature_data(features, LV2_UI__resize));
    const float* hostScale = nullptr;
    if (const auto* options = static_cast<const LV2_Options_Option*>(lv2::feature_data(features, LV2_OPTIONS__options))) {
        // The options array ends at an entry with key 0. Type and size are compared before the
        // value is taken as a float, and a later matching entry replaces an earlier one.
        for (const LV2_Options_Option* o = options; o->key != 0; ++o) {
            if (o->key == ui->urids_.ui_scaleFactor && o->type == ui->urids_.atom_Float && o->size == sizeof(float) &&
                o->value != nullptr)
                hostScale = static_cast<const float*>(o->value);
        }
    }
    // The resource string may be null, which chooseScale accepts.
    const double scale = chooseScale(hostScale, XResourceManagerString(ui->connection_->display()));
    // The parent feature's data is the window id itself, not a pointer to it, so it is cast and
    // never dereferenced. Without the feature the parent is 0, and open() makes a top-level
    // window.
    const bool embedded = lv2::has_feature(features, LV2_UI__parent);
    ui->open(embedded ? reinterpret_cast<unsigned long>(lv2::feature_data(features, LV2_UI__parent)) : 0ul, scale);
    // The pixel size is known only once open() has created and scaled the window.
    if (ui->hostResize_)
        ui->hostResize_->ui_resize(ui->hostResize_->handle, ui->window_->pixelWidth(), ui->window_->pixelHeight());
    // Requested after open() because the answers arrive through portEvent(), which hands them to
    // the editor.
    ui->requestBitmaps();
    ui->sendMonitor(true);
    return ui;
}

// Maps the URIDs and readies the forge, which every message depends on; the window and the editor
// follow in open().
TessivarUi::TessivarUi(std::string bundlePath, LV2UI_Write_Function write, LV2UI_Controller controller,
                       const LV2_URID_Map& map, std::unique_ptr<ui::X11Connection> connection)
    : bundlePath_(std::move(bundlePath)),
      write_(write),
      controller_(controller),
      connection_(std::move(connection)) {
    urids_.map_all(&map);
    lv2_atom_forge_init(&forge_, const_cast<LV2_URID_Map*>(&map));
}

// The editor goes first: it holds references to the window and the prompts' chooser, and its
// callback uses about_. The about panel goes next, while the connection it was given still exists.
TessivarUi::~TessivarUi() {
    editor_.reset();
    about_.reset();
}

// Builds the window and all that hangs on it. An embedded window is shown at once; a top-level one
// waits for show().
void TessivarUi::open(unsigned long parent, double scale) {
    topLevel_ = parent == 0;
    window_ = std::make_unique<ui::X11Window>(*connection_, static_cast<::Window>(parent),
                                              ui::Size{TessivarEditor::kWidth, TessivarEditor::kHeight}, "Tessivar",
                                              clock_);
    window_->setScale(scale);
    // Closing only sets a flag, which idle() reports to the host; the window is not destroyed in
    // the middle of its own event handling.
    window_->setCloseHandler([this]() { closed_ = true; });
    NSAboutPanelController::Options options;
    options.bundlePath = bundlePath_;
    about_ = std::make_unique<NSAboutPanelController>(options, connection_.get(), clock_);
    // The prompts must exist before the editor, which keeps a reference to their chooser.
    prompts_ = std::make_unique<PathPrompts>(*connection_, clock_);
    editor_ = std::make_unique<TessivarEditor>(*window_, *this, prompts_->chooser(), [this]() { about_->showWindow(); });
    editor_->setDefaultImageFolder(bundlePath_);
    editor_->setFactoryPresetNames(FactoryPresetNames::inBundle(bundlePath_));
    if (!topLevel_) window_->show();
}

// LV2's X11 widget is the window id carried in a pointer-sized value.
LV2UI_Widget TessivarUi::widget() const { return reinterpret_cast<LV2UI_Widget>(static_cast<uintptr_t>(window_->xid())); }

// One turn of the UI's work, called repeatedly by the host. Pending events are handled before the
// window's update, so the update sees the state they left. A nonzero result tells the host that
// the user closed the window.
int TessivarUi::idle() {
    prompts_->retire();
    connection_->processPendingEvents();
    window_->update();
    prompts_->update();
    prompts_->poll();
    about_->poll();
    // Renewing each second against a three-second lapse leaves about two seconds of slack for late
    // idle calls.
    if (monitoring_ && clock_.now() - lastMonitor_ >= kMonitorRenewal) sendMonitor(true);
    return closed_ ? 1 : 0;
}

// Clears the closed flag, or the first idle() after reopening would report the window closed
// again. Monitoring starts at once instead of waiting for the next renewal.
int TessivarUi::show() {
    closed_ = false;
    window_->show();
    monitoring_ = true;
    sendMonitor(true);
    return 0;
}

// Takes pixels, not points. A size below 1 is refused with a nonzero result and the window stays
// as it is.
int TessivarUi::resize(int width, int height) {
    if (width < 1 || height < 1) return 1;
    window_->resizeToPixels(width, height);
    return 0;
}

double TessivarUi::scale() const { return window_->scale(); }

// monitoring_ is cleared so that idle() does not renew what the message here has just ended.
int TessivarUi::hide() {
    monitoring_ = false;
    sendMonitor(false);
    XUnmapWindow(connection_->display(), window_->xid());
    // Without the flush the unmap request could wait in Xlib's output buffer until later traffic
    // sends it.
    XFlush(connection_->display());
    return 0;
}

// Parameter indices are also port numbers, so an index beyond the parameters would write to some
// other port. Format 0 means a plain float.
void TessivarUi::writeParameter(int index, float value) {
    if (index < 0 || index >= static_cast<int>(lv2::kParameterCount)) return;
    write_(controller_, static_cast<std::uint32_t>(index), sizeof(float), 0, &value);
}

// Tells the host that the user has taken hold of a parameter; does nothing when the host lacks the
// touch feature.
void TessivarUi::beginGesture(int index) {
    if (touch_ == nullptr || index < 0 || index >= static_cast<int>(lv2::kParameterCount)) return;
    touch_->touch(touch_->handle, static_cast<std::uint32_t>(index), true);
}

// Has the same guards as beginGesture(), so a begin that reached the host gets its end through
// too.
void TessivarUi::endGesture(int index) {
    if (touch_ == nullptr || index < 0 || index >= static_cast<int>(lv2::kParameterCount)) return;
    touch_->touch(touch_->handle, static_cast<std::uint32_t>(index), false);
}

// Sends a patch:Set with one integer value. The message takes 64 bytes of the buffer: a 16-byte
// object header and two properties of 24 bytes each, padding included.
void TessivarUi::sendPatchSetInt(LV2_URID property, int value) {
    std::uint8_t buffer[128];
    lv2_atom_forge_set_buffer(&forge_, buffer, sizeof buffer);
    LV2_Atom_Forge_Frame frame;
    // With a buffer set, the forge returns the atom's address in it, or 0 when the header does not
    // fit. The atom's size grows with each write, so it is sent only once complete.
    auto* msg = reinterpret_cast<LV2_Atom*>(lv2_atom_forge_object(&forge_, &frame, 0, urids_.patch_Set));
    lv2_atom_forge_key(&forge_, urids_.patch_property);
    lv2_atom_forge_urid(&forge_, property);
    lv2_atom_forge_key(&forge_, urids_.patch_value);
    lv2_atom_forge_int(&forge_, value);
    lv2_atom_forge_pop(&forge_, &frame);
    if (msg != nullptr) sendAtom(msg);
}

// This and the next two requests differ only in the property; the slot or preset index is the
// value. A program change comes back as a tsv_program notification.
void TessivarUi::selectProgram(int slot) { sendPatchSetInt(urids_.tsv_program, slot); }

void TessivarUi::storeProgram(int slot) { sendPatchSetInt(urids_.tsv_programStore, slot); }

void TessivarUi::loadFactoryPreset(int index) { sendPatchSetInt(urids_.tsv_factoryPreset, index); }

// The value is a tuple of slot and name.
void TessivarUi::renameProgram(int slot, const std::string& name) {
    // The parts around the name take 80 bytes, and its terminator and padding at most 8 more, so
    // 256 spare bytes are ample for a name of any length.
    std::vector<std::uint8_t> buffer(name.size() + 256);
    lv2_atom_forge_set_buffer(&forge_, buffer.data(), buffer.size());
    LV2_Atom_Forge_Frame frame, tuple;
    auto* msg = reinterpret_cast<LV2_Atom*>(lv2_atom_forge_object(&forge_, &frame, 0, urids_.patch_Set));
    lv2_atom_forge_key(&forge_, urids_.patch_property);
    lv2_atom_forge_urid(&forge_, urids_.tsv_programRename);
    lv2_atom_forge_key(&forge_, urids_.patch_value);
    lv2_atom_forge_tuple(&forge_, &tuple);
    lv2_atom_forge_int(&forge_, slot);
    lv2_atom_forge_string(&forge_, name.c_str(), static_cast<std::uint32_t>(name.size()));
    // Frames close from the inside out: the tuple before the object that holds it.
    lv2_atom_forge_pop(&forge_, &tuple);
    lv2_atom_forge_pop(&forge_, &frame);
    if (msg != nullptr) sendAtom(msg);
}

// The size passed includes the 8-byte atom header. The atom lies in the caller's local buffer,
// which is gone once the caller returns.
void TessivarUi::sendAtom(const LV2_Atom* atom) {
    write_(controller_, kPortControl, lv2_atom_total_size(atom), urids_.atom_eventTransfer, atom);
}

// Like sendPatchSetInt(), but with an atom:Path value and a buffer that grows with the path.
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

// Sends (channel, path) when a path is given and (channel, code) otherwise; with a path, `code` is
// ignored.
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

// Here the channel is expressed by the property itself; any channel other than 0 means the right
// one.
void TessivarUi::loadBitmap(int channel, const std::string& path) {
    sendPatchSetPath(channel == 0 ? urids_.tsv_bitmapL : urids_.tsv_bitmapR, path);
}

// The channel travels as a number in the tuple, so it is reduced to 0 or 1 first.
void TessivarUi::runBitmapOperation(int channel, int code) {
    sendPatchSetTuple(urids_.tsv_bitmapOperation, channel != 0 ? 1 : 0, code, nullptr);
}

void TessivarUi::saveBitmap(int channel, const std::string& path) {
    sendPatchSetTuple(urids_.tsv_bitmapSave, channel != 0 ? 1 : 0, 0, &path);
}

void TessivarUi::exportBank(const std::string& path) { sendPatchSetPath(urids_.tsv_bankExport, path); }

void TessivarUi::importBank(const std::string& path) { sendPatchSetPath(urids_.tsv_bankImport, path); }

// A patch:Get without a property, only the 16-byte object header. Bitmaps come back as PNG chunks
// through handleNotification().
void TessivarUi::requestBitmaps() {
    std::uint8_t buffer[64];
    lv2_atom_forge_set_buffer(&forge_, buffer, sizeof buffer);
    LV2_Atom_Forge_Frame frame;
    auto* msg = reinterpret_cast<LV2_Atom*>(lv2_atom_forge_object(&forge_, &frame, 0, urids_.patch_Get));
    lv2_atom_forge_pop(&forge_, &frame);
    if (msg != nullptr) sendAtom(msg);
}

// Turns the filter pictures' messages on or off. The send time is noted for either state, so the
// next renewal counts from the latest message, whichever method sent it.
void TessivarUi::sendMonitor(bool on) {
    std::uint8_t buffer[128];
    lv2_atom_forge_set_buffer(&forge_, buffer, sizeof buffer);
    LV2_Atom_Forge_Frame frame;
    auto* msg = reinterpret_cast<LV2_Atom*>(lv2_atom_forge_object(&forge_, &frame, 0, urids_.patch_Set));
    lv2_atom_forge_key(&forge_, urids_.patch_property);
    lv2_atom_forge_urid(&forge_, urids_.tsv_monitor);
    lv2_atom_forge_key(&forge_, urids_.patch_value);
    lv2_atom_forge_bool(&forge_, on);
    lv2_atom_forge_pop(&forge_, &frame);
    if (msg != nullptr) sendAtom(msg);
    lastMonitor_ = clock_.now();
}

// Receives what the host reports about ports. Floats go to a parameter's control or a scan
// position, and other float ports are ignored; atoms are taken only from the notify port.
void TessivarUi::portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer) {
    if (buffer == nullptr) return;
    if (format == 0) {
        if (size != sizeof(float)) return;
        float value;
        // Copied because the host's buffer is untyped and need not be aligned for a float.
        std::memcpy(&value, buffer, sizeof value);
        if (port < lv2::kParameterCount) editor_->parameterChanged(static_cast<int>(port), value);
        else if (port == kPortScanL) editor_->scanPositionChanged(0, value);
        else if (port == kPortScanR) editor_->scanPositionChanged(1, value);
        return;
    }
    if (format == urids_.atom_eventTransfer && port == kPortNotify && size >= sizeof(LV2_Atom)) {
        const auto* atom = static_cast<const LV2_Atom*>(buffer);
        // The atom's own size must fit in what the host delivered, since the handler relies on it
        // for its bounds. A body of 56 bytes needs at least 64 delivered.
        if (lv2_atom_total_size(atom) <= size) handleNotification(atom);
    }
}

// Unpacks one property and its value and hands them to the editor. Each branch checks the value's
// type as well as the key, so an unknown key or a mismatched type is ignored.
void TessivarUi::handleNotification(const LV2_Atom* atom) {
    if (atom->type != urids_.atom_Object && atom->type != urids_.atom_Blank) return;
    const auto* obj = reinterpret_cast<const LV2_Atom_Object*>(atom);
    // UI-only notifications come as tsv:Notify, shaped like patch:Set.
    if (obj->body.otype != urids_.patch_Set && obj->body.otype != urids_.tsv_Notify) return;
    const LV2_Atom* property = nullptr;
    const LV2_Atom* value = nullptr;
    // A key that is not found leaves its pointer null. Found values point into the host's buffer,
    // so whatever outlives this call has to be copied.
    lv2_atom_object_get(obj, urids_.patch_property, &property, urids_.patch_value, &value, 0);
    if (property == nullptr || value == nullptr || property->type != urids_.atom_URID) return;
    const LV2_URID key = reinterpret_cast<const LV2_Atom_URID*>(property)->body;

    if ((key == urids_.tsv_bitmapPngL || key == urids_.tsv_bitmapPngR) && value->type == urids_.atom_Chunk) {
        auto image = ui::Image::fromPngData(static_cast<const std::uint8_t*>(LV2_ATOM_BODY_CONST(value)), value->size);
        // Data that cannot be decoded leads to a message, and bitmapChanged() is not called.
        if (image) editor_->bitmapChanged(key == urids_.tsv_bitmapPngL ? 0 : 1, std::move(image));
        else editor_->showMessage("A bitmap arrived that is not a readable PNG image.");
    } else if (key == urids_.tsv_message && value->type == urids_.atom_String) {
        const char* text = static_cast<const char*>(LV2_ATOM_BODY_CONST(value));
        // The size bounds the search, so text without a terminator is not read past its end, and a
        // terminator counted in the size is left out.
        editor_->showMessage(std::string(text, strnlen(text, value->size)));
    } else if (key == urids_.tsv_parameterValues && value->type == urids_.atom_Vector) {
        const auto* vec = reinterpret_cast<const LV2_Atom_Vector*>(value);
        if (value->size < sizeof(LV2_Atom_Vector_Body)) return;   // not even the vector's header
        if (vec->body.child_type != urids_.atom_Float || vec->body.child_size != sizeof(float)) return;
        // The body starts with 8 bytes describing the elements: a value of 40 bytes holds (40 - 8)
        // / 4 = 8 floats. A trailing partial float is dropped.
        const std::size_t n = (value->size - sizeof(LV2_Atom_Vector_Body)) / sizeof(float);
        if (n == 0) return;
        // The elements follow directly after the vector struct.
        const auto* floats = reinterpret_cast<const float*>(vec + 1);
        editor_->parameterValuesImported(std::vector<float>(floats, floats + n));
    } else if (key == urids_.tsv_program && value->type == urids_.atom_Int) {
        editor_->programChanged(reinterpret_cast<const LV2_Atom_Int*>(value)->body);
    } else if (key == urids_.tsv_programNames && value->type == urids_.atom_Tuple) {
        std::vector<std::string> names;
        LV2_ATOM_TUPLE_FOREACH(reinterpret_cast<const LV2_Atom_Tuple*>(value), item) {
            // An item that is not a string still takes an empty name, so the names after it keep
            // their slots: with a bad second item, the third name stays third.
            if (item->type != urids_.atom_String) {
                names.emplace_back();
                continue;
            }
            const char* text = static_cast<const char*>(LV2_ATOM_BODY_CONST(item));
            names.emplace_back(text, strnlen(text, item->size));
        }
        editor_->programNamesChanged(names);
    } else if ((key == urids_.tsv_filterState || key == urids_.tsv_meters) && value->type == urids_.atom_Vector) {
        // Both come some 20 times a second: read in place, nothing copied.
        FilterPanel* panel = editor_->filterPanel();
        const auto* vec = reinterpret_cast<const LV2_Atom_Vector*>(value);
        // The size is tested before the child type and size, which lie in the part it vouches for.
        if (panel == nullptr || value->size < sizeof(LV2_Atom_Vector_Body) || vec->body.child_type != urids_.atom_Float || vec->body.child_size != sizeof(float)) return;
        const auto* floats = reinterpret_cast<const float*>(vec + 1);
        const std::size_t n = (value->size - sizeof(LV2_Atom_Vector_Body)) / sizeof(float);
        if (key == urids_.tsv_filterState) {
            // The sample rate, the tempo and the loop gain follow only a picture the panel
            // accepted. The first float is the sample rate; the tempo is read back from the panel.
            if (panel->showFilterState(floats, n)) {
                editor_->setSampleRate(floats[0]);
                editor_->setTempo(panel->tempo());
                panel->showLoopGain(editor_->valueContext().values);
            }
        }
        else panel->showMeters(floats, n, clock_.now());
    }
}

}  // namespace tsv::editor
