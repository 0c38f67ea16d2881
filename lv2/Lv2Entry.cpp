// The LV2 entry point: the descriptor and the C callbacks around TessivarPlugin.
#include <exception>
#include <memory>
#include <string_view>

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include "lv2/PortIndex.h"
#include "lv2/TessivarPlugin.h"

namespace {

using tsv::lv2::TessivarPlugin;

TessivarPlugin* self(LV2_Handle handle) { return static_cast<TessivarPlugin*>(handle); }

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char* bundle_path,
                       const LV2_Feature* const* features) {
    try {
        return TessivarPlugin::create(rate, bundle_path, features).release();
    } catch (const std::exception&) {
        return nullptr;
    }
}

void connect_port(LV2_Handle h, uint32_t port, void* data) { self(h)->connect_port(port, data); }
void activate(LV2_Handle h) { self(h)->activate(); }
void run(LV2_Handle h, uint32_t frames) { self(h)->run(frames); }
void deactivate(LV2_Handle h) { self(h)->deactivate(); }
void cleanup(LV2_Handle h) { std::unique_ptr<TessivarPlugin> owned(self(h)); }

LV2_Worker_Status work(LV2_Handle h, LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                       uint32_t size, const void* data) {
    try {
        return self(h)->work(respond, handle, size, data);
    } catch (const std::exception&) {
        return LV2_WORKER_ERR_UNKNOWN;
    }
}
LV2_Worker_Status work_response(LV2_Handle h, uint32_t size, const void* data) {
    return self(h)->work_response(size, data);
}
LV2_Worker_Status end_run(LV2_Handle h) { return self(h)->end_run(); }

LV2_State_Status save(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t flags,
                      const LV2_Feature* const* features) {
    try {
        return self(h)->save(store, handle, flags, features);
    } catch (const std::exception&) {
        return LV2_STATE_ERR_UNKNOWN;
    }
}
LV2_State_Status restore(LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                         uint32_t flags, const LV2_Feature* const* features) {
    try {
        return self(h)->restore(retrieve, handle, flags, features);
    } catch (const std::exception&) {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

const void* extension_data(const char* uri) {
    static const LV2_Worker_Interface worker = {work, work_response, end_run};
    static const LV2_State_Interface state = {save, restore};
    const std::string_view u(uri ? uri : "");
    if (u == LV2_WORKER__interface) return &worker;
    if (u == LV2_STATE__interface) return &state;
    return nullptr;
}

const LV2_Descriptor descriptor = {tsv::lv2::kPluginUri, instantiate, connect_port, activate, run,
                                   deactivate,           cleanup,     extension_data};

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &descriptor : nullptr;
}
