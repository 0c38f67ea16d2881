// The LV2 entry point: the descriptor and the C callbacks around TessivarPlugin.
#include <exception>
#include <new>
#include <memory>
#include <string_view>

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include "lv2/PortIndex.h"
#include "lv2/TessivarPlugin.h"

namespace {

using tsv::lv2::TessivarPlugin;

// Any thread: the instance of a handle.
TessivarPlugin* self(LV2_Handle handle) { return static_cast<TessivarPlugin*>(handle); }

// Worker, state or instantiation thread: what an entry point caught, in words for the log.
const char* what_of(const std::exception& e) {
    return dynamic_cast<const std::bad_alloc*>(&e) ? "out of memory" : e.what();
}

// Worker or state thread: the log line of what an entry point caught; nothing more
// escapes to the host.
void log_caught(LV2_Handle h, const char* where, const std::exception& e) {
    try {
        self(h)->log_caught(where, what_of(e));
    } catch (const std::exception&) {
        // Not even the line could be written.
    }
}

// Instantiation.
LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char* bundle_path,
                       const LV2_Feature* const* features) {
    try {
        return TessivarPlugin::create(rate, bundle_path, features).release();
    } catch (const std::exception& e) {
        try {
            TessivarPlugin::log_caught(features, "instantiating the plug-in", what_of(e));
        } catch (const std::exception&) {
            // Not even the line could be written.
        }
        return nullptr;
    }
}

// Instantiation or audio thread.
void connect_port(LV2_Handle h, uint32_t port, void* data) { self(h)->connect_port(port, data); }
// Audio thread (instantiation class).
void activate(LV2_Handle h) { self(h)->activate(); }
// Audio thread.
void run(LV2_Handle h, uint32_t frames) { self(h)->run(frames); }
// Audio thread (instantiation class).
void deactivate(LV2_Handle h) { self(h)->deactivate(); }
// Instantiation.
void cleanup(LV2_Handle h) { std::unique_ptr<TessivarPlugin> owned(self(h)); }

// Worker.
LV2_Worker_Status work(LV2_Handle h, LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                       uint32_t size, const void* data) {
    try {
        return self(h)->work(respond, handle, size, data);
    } catch (const std::exception& e) {
        log_caught(h, "the worker", e);
        return LV2_WORKER_ERR_UNKNOWN;
    }
}
// Audio thread.
LV2_Worker_Status work_response(LV2_Handle h, uint32_t size, const void* data) {
    return self(h)->work_response(size, data);
}
// Audio thread.
LV2_Worker_Status end_run(LV2_Handle h) { return self(h)->end_run(); }

// State thread.
LV2_State_Status save(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t flags,
                      const LV2_Feature* const* features) {
    try {
        return self(h)->save(store, handle, flags, features);
    } catch (const std::exception& e) {
        log_caught(h, "saving the state", e);
        return LV2_STATE_ERR_UNKNOWN;
    }
}
// State thread.
LV2_State_Status restore(LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                         uint32_t flags, const LV2_Feature* const* features) {
    try {
        return self(h)->restore(retrieve, handle, flags, features);
    } catch (const std::exception& e) {
        log_caught(h, "restoring the state", e);
        return LV2_STATE_ERR_UNKNOWN;
    }
}

// Any thread.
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

// Any thread (the host's loader).
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &descriptor : nullptr;
}
