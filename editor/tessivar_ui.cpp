// The entry point of the Tessivar LV2 UI shared object (urn:vellacor:tessivar#ui).
#include <lv2/ui/ui.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "editor/TessivarUi.h"
#include "lv2/PortIndex.h"

namespace {

using tsv::editor::TessivarUi;
using tsv::lv2::kPluginUri;
using tsv::lv2::kUiUri;

// Adapts the C callbacks of the LV2 UI interface to a TessivarUi object, whose pointer is the
// opaque handle. The host gets the descriptor from lv2ui_descriptor, calls instantiate for a
// handle, and passes that handle to the other callbacks, which cast it back and forward the call.
// The handle is valid until cleanup deletes the object. Only constant tables are kept here, so
// instances share no mutable state through this code.
LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath,
                         LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                         const LV2_Feature* const* features) {
    // The null test must come first, because strcmp needs a valid string.
    if (pluginUri == nullptr || std::strcmp(pluginUri, kPluginUri) != 0) return nullptr;
    // The caller is a C interface, so a standard exception ends here as a logged message and a
    // null handle.
    try {
        std::string error;
        auto ui = TessivarUi::create(bundlePath ? bundlePath : "", write, controller, features, error);
        if (!ui) {
            std::fprintf(stderr, "tessivar_ui: %s\n", error.c_str());
            return nullptr;
        }
        if (widget != nullptr) *widget = ui->widget();
        // Ownership passes to the host only on success; on earlier exits the smart pointer still
        // destroys the object.
        return ui.release();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessivar_ui: %s\n", e.what());
        return nullptr;
    }
}

// Balances the release in instantiate; a null handle is harmless to delete.
void cleanup(LV2UI_Handle handle) { delete static_cast<TessivarUi*>(handle); }

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    static_cast<TessivarUi*>(handle)->portEvent(port, size, format, buffer);
}

int idle(LV2UI_Handle handle) { return static_cast<TessivarUi*>(handle)->idle(); }
int show(LV2UI_Handle handle) { return static_cast<TessivarUi*>(handle)->show(); }
int hide(LV2UI_Handle handle) { return static_cast<TessivarUi*>(handle)->hide(); }

// The host resizes the editor (ui:resize offered by the UI): the handle is the UI's.
int resize(LV2UI_Feature_Handle handle, int width, int height) {
    return static_cast<TessivarUi*>(handle)->resize(width, height);
}

// The tables are static because the host uses the returned pointers after this call ends.
const void* extensionData(const char* uri) {
    static const LV2UI_Idle_Interface idleInterface = {idle};
    static const LV2UI_Show_Interface showInterface = {show, hide};
    static const LV2UI_Resize resizeInterface = {nullptr, resize};
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &idleInterface;
    if (std::strcmp(uri, LV2_UI__showInterface) == 0) return &showInterface;
    if (std::strcmp(uri, LV2_UI__resize) == 0) return &resizeInterface;
    return nullptr;
}

const LV2UI_Descriptor descriptor = {kUiUri, instantiate, cleanup, portEvent, extensionData};

}  // namespace

// Hosts count up from 0 until they get null, so index 1 ends the search after one UI.
extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &descriptor : nullptr;
}
