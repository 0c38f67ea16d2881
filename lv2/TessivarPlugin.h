#pragma once
// One instance of the Tessivar LV2 plug-in: its life cycle, and the parts each thread
// works with, told apart by type:
//
//   audio thread        AudioCycle     run(), work_response(); sees the component as a
//                                      RenderSide and the handovers as a HandoverReader
//   worker thread       WorkerJobs     work(): bitmaps, banks, programs, factory presets
//   state thread        SessionState   save(), restore()
//   worker and state    ControlSide    the component under the control lock, the
//                                      current program, the writing ends of the handovers
//
// The lattice filters only record their order-change lines on the audio thread
// (usp::OrderChangeLog); run() asks the worker to write them to the host's log, and they
// are written at instantiation, activate() and deactivate() too, for a host without a
// worker (never under the control lock: a blocked log must not stall a save).
#include <cstdint>
#include <memory>
#include <string>

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include "lv2/AudioCycle.h"
#include "lv2/ComponentBridge.h"
#include "lv2/ControlSide.h"
#include "lv2/Lv2Log.h"
#include "lv2/SessionState.h"
#include "lv2/Urids.h"
#include "lv2/WorkerJobs.h"

namespace tsv::lv2 {

class TessivarPlugin {
public:
    // Instantiation: null (after logging why) when the component cannot be opened.
    static std::unique_ptr<TessivarPlugin> create(double sample_rate, const char* bundle_path,
                                                  const LV2_Feature* const* features);
    ~TessivarPlugin();
    TessivarPlugin(const TessivarPlugin&) = delete;
    TessivarPlugin& operator=(const TessivarPlugin&) = delete;

    // Instantiation or audio thread.
    void connect_port(std::uint32_t port, void* data) { audio_.connect_port(port, data); }
    // Audio thread (instantiation class): from rest.
    void activate();
    // Audio thread.
    void run(std::uint32_t frames) { audio_.run(frames); }
    // Audio thread (instantiation class).
    void deactivate();

    // Worker.
    LV2_Worker_Status work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                           std::uint32_t size, const void* data) {
        return worker_.work(respond, handle, size, data);
    }
    // Audio thread.
    LV2_Worker_Status work_response(std::uint32_t size, const void* data) { return audio_.take_response(size, data); }
    // Audio thread.
    LV2_Worker_Status end_run() { return LV2_WORKER_SUCCESS; }

    // State thread (the flags and features are not needed).
    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle, std::uint32_t,
                          const LV2_Feature* const*) {
        return state_.save(store, handle);
    }
    // State thread (the flags and features are not needed).
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, std::uint32_t,
                             const LV2_Feature* const*) {
        return state_.restore(retrieve, handle);
    }

    // Worker or state thread (an entry point's last resort): what an entry point caught.
    void log_caught(const char* where, const char* what) const;
    // Instantiation: the same before there is an instance, to the log of features.
    static void log_caught(const LV2_Feature* const* features, const char* where, const char* what);

private:
    // Instantiation.
    TessivarPlugin(double sample_rate, const char* bundle_path, std::uint32_t max_block);

    ComponentBridge component_;
    Urids urids_;
    Lv2Log log_;
    ControlSide control_side_;
    AudioCycle audio_;
    WorkerJobs worker_;
    SessionState state_;
};

}  // namespace tsv::lv2
