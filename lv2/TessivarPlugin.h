#pragma once
// One instance of the Tessivar LV2 plug-in: ports, the atom protocol with the UI
// and the host, the worker jobs and the saved state, around the component.
//
// Threads: run(), work_response() and end_run() are the audio thread's and do no
// allocation, no locking, no I/O and no other system call (a test interposes them).
// The lattice filters only record their order-change lines there
// (usp::OrderChangeLog); run() asks the worker to write them to the host's log.
// work() runs on the host's worker thread and save()/restore() on the host's state
// thread; those three take control_mutex_ so that one component operation runs at a
// time. Without a worker, the lines are written at instantiation, activate() and
// deactivate() (never under control_mutex_: a blocked log must not stall a save).
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include "lv2/ComponentBridge.h"
#include "lv2/FilterMonitor.h"
#include "lv2/Limits.h"
#include "lv2/Lv2Log.h"
#include "lv2/NoticesToSend.h"
#include "lv2/PngMailbox.h"
#include "lv2/PortIndex.h"
#include "lv2/TransportState.h"
#include "lv2/Urids.h"
#include "lv2/WorkerJob.h"
#include "plugin/Handover.h"
#include "plugin/PlayingValues.h"

namespace tsv::lv2 {

class TessivarPlugin {
public:
    // Null (after logging why) when the component cannot be opened.
    static std::unique_ptr<TessivarPlugin> create(double sample_rate, const char* bundle_path,
                                                  const LV2_Feature* const* features);
    ~TessivarPlugin();
    TessivarPlugin(const TessivarPlugin&) = delete;
    TessivarPlugin& operator=(const TessivarPlugin&) = delete;

    void connect_port(std::uint32_t port, void* data);
    void activate();
    void run(std::uint32_t frames);
    void deactivate();

    LV2_Worker_Status work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                           std::uint32_t size, const void* data);
    LV2_Worker_Status work_response(std::uint32_t size, const void* data);
    LV2_Worker_Status end_run();

    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle, std::uint32_t flags,
                          const LV2_Feature* const* features);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, std::uint32_t flags,
                             const LV2_Feature* const* features);

private:
    TessivarPlugin(double sample_rate, const char* bundle_path, std::uint32_t max_block);

    // ---- audio thread ----
    void handle_event(const LV2_Atom_Event* event);
    void handle_set(const LV2_Atom_Object* object);
    void handle_get(const LV2_Atom_Object* object);
    void schedule(JobKind kind, int channel, int code, const char* text, std::size_t length);
    // Asks the worker to write the recorded order-change lines, once until it has.
    void schedule_order_lines();
    // A message for the UI now and for the host's log through the worker.
    void report(const char* text);
    void queue_result(const JobResult& result);
    void render(std::uint32_t frames);
    void begin_notifications();
    // Starts an event at frame 0 holding an object of `otype` (patch:Set, or tsv:Notify
    // for what only the editor reads) with patch:property `property` and the key of
    // patch:value; the caller writes the value and pops the frame.
    void begin_object(LV2_Atom_Forge_Frame& frame, LV2_URID otype, LV2_URID property);
    void emit_results();
    void emit_pngs();
    void emit_restore_notice();
    // tsv:filterState and tsv:meters, when due and a UI listens.
    void emit_monitor(std::uint32_t frames);
    bool emit_message(const char* text);
    bool emit_path(int channel);
    // tsv:parameterValues with the values the component renders with.
    bool emit_values();
    bool emit_program(std::int32_t program);
    bool emit_names(const char (&names)[kProgramCount][kProgramNameCapacity]);
    // The notifications the worker or a restore asked for, sent now or, without room,
    // in a later cycle.
    void emit_notices();
    bool room_for(std::size_t bytes) const;
    // The integer of an atom:Int or atom:Long value; false for anything else.
    bool int_of(const LV2_Atom* value, std::int64_t& out) const;
    // The path of a patch:Set value (atom:Path or atom:String); null when unusable.
    const char* path_of(const LV2_Atom* value, std::size_t& length) const;

    // ---- worker and state ----
    void run_job(const JobView& job, JobResult& result);
    void prepare_pngs(std::uint32_t channels, JobResult* result);
    void post_restore_notice(const std::string& text);
    // Writes the recorded order-change lines to the host's log (stderr without one).
    void write_order_lines();
    // Hands run() the values that play from its next cycle on. Under control_mutex_.
    void hand_over_values(const plugin::ValuesToApply& values);
    // The same with every value given (a program, a bank import, a factory preset).
    void hand_over_values(const float (&values)[kParameterCount]);
    // Asks run() for the notifications (Notice bits), with the current program and
    // the names. Under control_mutex_.
    void publish_notices(std::uint32_t notices);

    ComponentBridge component_;
    Urids urids_;
    Lv2Log log_;
    const LV2_Worker_Schedule* schedule_ = nullptr;

    // Ports.
    const float* controls_[kParameterCount] = {};
    const float* in_l_ = nullptr;
    const float* in_r_ = nullptr;
    float* out_l_ = nullptr;
    float* out_r_ = nullptr;
    float* scan_l_ = nullptr;
    float* scan_r_ = nullptr;
    const LV2_Atom_Sequence* control_ = nullptr;
    LV2_Atom_Sequence* notify_ = nullptr;

    // The values that play: the ports' and what the worker and the state thread hand
    // over (worker/state -> audio thread).
    plugin::PlayingValues playing_{kParamScanL, kParamScanR};

    // Audio-thread state.
    TransportState transport_;
    LV2_Atom_Forge forge_{};
    LV2_Atom_Forge_Frame sequence_frame_{};
    bool notifying_ = false;
    std::uint32_t next_job_id_ = 1;
    alignas(8) unsigned char job_buffer_[sizeof(JobHeader) + kMaxPathLength + 8] = {};
    static constexpr int kResultQueueLength = 16;
    JobResult results_[kResultQueueLength];
    int result_count_ = 0;
    std::uint32_t results_not_queued_ = 0;  // messages that found the queue full
    // Paths of the bitmaps as loaded, for patch:Get and the host's file choosers.
    char paths_[2][kMaxPathLength + 1] = {};
    char pending_paths_[2][kMaxPathLength + 1] = {};
    std::uint32_t pending_path_ids_[2] = {};
    bool path_changed_[2] = {};

    // The filter picture's and the meters' messages (preallocated).
    FilterMonitor monitor_;

    // The newest notices run() took, and the count of each that it has sent.
    NoticesToSend notices_taken_;
    std::uint32_t notices_sent_[kNoticeKinds] = {};

    // Worker/state -> audio thread.
    PngMailbox png_[2];
    plugin::Handover<NoticesToSend> notices_;
    // The notices asked for so far (worker and state, under control_mutex_).
    NoticesToSend notices_asked_;
    // The program slot last selected (worker and state, under control_mutex_).
    std::int32_t current_program_ = 0;
    char restore_notice_[kResponseTextCapacity] = {};
    std::atomic<bool> restore_notice_ready_{false};
    // Set by run() when it asked the worker for the order-change lines; cleared by
    // the worker before it writes them.
    std::atomic<bool> order_lines_scheduled_{false};

    // The bundle folder, where the factory bank is.
    std::string bundle_dir_;

    std::mutex control_mutex_;
};

}  // namespace tsv::lv2
