#pragma once
// The worker's jobs: what run() schedules (PatchDecoder decodes the requests) is done
// here, on the host's worker thread, and answered with a JobResult that run() shows the
// UI. Files are read before and written after the control lock (JobFiles), so that a
// path that blocks holds up its own job only, never a state save or restore; the
// component work runs under the lock. Values a job changes are handed over to run(),
// never set on the live effect.
//
// Worker thread only.
#include <cstdint>
#include <string>

#include <lv2/worker/worker.h>

#include "lv2/ControlSide.h"
#include "lv2/WorkerJob.h"

namespace tsv::lv2 {

class FactoryPresetJob;

class WorkerJobs {
public:
    // Instantiation: bundle_dir is the bundle folder, where the factory bank is.
    WorkerJobs(ControlSide& control, std::string bundle_dir) : control_(control), bundle_dir_(std::move(bundle_dir)) {}

    // Worker: one request of run()'s, answered through respond unless it only writes to
    // the log.
    LV2_Worker_Status work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle, std::uint32_t size,
                           const void* data);

private:
    // Worker: does the job and fills in what is said about it.
    void run_job(const JobView& job, JobResult& result);
    // Worker, under the control lock: the component's part of the job; bitmaps receives
    // the channels whose images are to be sent to the UI.
    Outcome run_locked(const JobView& job, std::string& data, FactoryPresetJob& factory,
                       std::uint32_t& bitmaps);

    ControlSide& control_;
    const std::string bundle_dir_;
};

}  // namespace tsv::lv2
