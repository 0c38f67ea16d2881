#pragma once
// run(): one cycle of the audio thread. It reads the ports, plays the values handed over
// and those of the ports that changed (plugin::PlayingValues), decodes the control port's
// messages (PatchDecoder) and schedules what they ask of the worker, renders in pieces of
// at most the component's block, and writes the notifications (NotificationWriter).
//
// It is given the component as a RenderSide and the handovers as a HandoverReader only:
// the worker's operations on the component and the writing ends of the handovers are
// out of its reach, by type.
//
// Audio thread only: no allocation, no lock, no system call (a test interposes them).
#include <cstddef>
#include <cstdint>

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include "lv2/FilterMonitor.h"
#include "lv2/HandoverReader.h"
#include "lv2/Limits.h"
#include "lv2/NotificationWriter.h"
#include "lv2/NoticesToSend.h"
#include "lv2/PatchDecoder.h"
#include "lv2/PortIndex.h"
#include "lv2/RenderSide.h"
#include "lv2/TransportState.h"
#include "lv2/Urids.h"
#include "lv2/WorkerJob.h"

namespace tsv::lv2 {

class AudioCycle {
public:
    // Instantiation.
    AudioCycle(RenderSide& component, HandoverReader& handovers, const Urids& urids, double sample_rate);
    AudioCycle(const AudioCycle&) = delete;
    AudioCycle& operator=(const AudioCycle&) = delete;

    // Instantiation: the host's map (for the notifications) and worker; either may be null.
    void init(const LV2_URID_Map* map, const LV2_Worker_Schedule* schedule);

    // Instantiation or audio thread (the host's connect_port).
    void connect_port(std::uint32_t port, void* data);
    // Audio thread (activate): from rest, as if just instantiated with the ports' values.
    void activate();
    // Audio thread: one cycle of frames.
    void run(std::uint32_t frames);
    // Audio thread (work_response): a worker's answer, shown the UI in the next cycle.
    LV2_Worker_Status take_response(std::uint32_t size, const void* data);

private:
    // Audio thread: each step of run().
    void handle_event(const LV2_Atom_Event* event);
    void act_on(const PatchRequest& request);
    void schedule(const JobHeader& job, const char* text, std::size_t length);
    // Asks the worker to write the recorded order-change lines, once until it has.
    void schedule_order_lines();
    // A message for the UI now and for the host's log through the worker.
    void report(const char* text);
    void queue_result(const JobResult& result);
    void render(std::uint32_t frames);
    void send_restore_notice();
    void send_results();
    // The notifications the worker or a restore asked for, sent now or, without room,
    // in a later cycle.
    void send_notices();
    void send_pngs();
    // tsv:filterState and tsv:meters, when due and a UI listens.
    void send_monitor(std::uint32_t frames);

    RenderSide& component_;
    HandoverReader& handovers_;
    const Urids& urids_;
    PatchDecoder decoder_;
    NotificationWriter notifier_;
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

    TransportState transport_;
    // Whether the last cycle's render failed, and was reported.
    bool render_failure_reported_ = false;
    // The filter picture's and the meters' messages (preallocated).
    FilterMonitor monitor_;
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
    // The newest notices taken, and the count of each that has been sent.
    NoticesToSend notices_taken_;
    std::uint32_t notices_sent_[kNoticeKinds] = {};
};

}  // namespace tsv::lv2
