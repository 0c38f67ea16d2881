#pragma once
// The worker's and the state thread's common ground: the component behind the control
// lock, the current program, and the writing ends of every handover to the audio thread
// (HandoverReader holds the reading ends). One component operation runs at a time: the
// worker's jobs (WorkerJobs) and the state's save and restore (SessionState) take the
// lock first.
//
// Worker and state thread only, under the lock unless a function says otherwise.
#include <cstdint>
#include <mutex>
#include <string>

#include "lv2/ComponentBridge.h"
#include "lv2/HandoverReader.h"
#include "lv2/Lv2Log.h"
#include "lv2/NoticesToSend.h"
#include "lv2/PortIndex.h"
#include "plugin/PlayingValues.h"

namespace tsv::lv2 {

class ControlSide final : public HandoverReader {
public:
    // Instantiation: log is written to from the worker and the state thread only.
    ControlSide(ComponentBridge& component, const Lv2Log& log) : component_(component), log_(log) {}

    // Instantiation: the values the component starts with, before a port is read.
    void begin_values(const float (&initial)[kParameterCount]) { playing_.begin(initial); }

    // Worker or state thread: the control lock, which every call below needs.
    std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(mutex_); }

    // Worker or state thread: the component's worker side.
    ComponentBridge& component() { return component_; }
    // Worker or state thread (any, no lock): the host's log, or standard error.
    const Lv2Log& log() const { return log_; }

    // Worker or state thread: the program slot last selected, stored or restored.
    std::int32_t current_program() const { return current_program_; }
    void set_current_program(std::int32_t slot) { current_program_ = slot; }

    // Worker or state thread: the values that play from run()'s next cycle on.
    void hand_over_values(const plugin::ValuesToApply& values);
    // Worker or state thread: the same with every value given (a program, a bank
    // import, a factory preset); a chosen program's the effect begins as a program.
    void hand_over_values(const float (&values)[kParameterCount],
                          plugin::ValuesToApply::Program program = plugin::ValuesToApply::Program::Chosen);
    // Worker or state thread: asks run() for the notifications (Notice bits), with the
    // current program and the slot names.
    void publish_notices(std::uint32_t notices);
    // Worker or state thread: the PNG encodings of the bitmaps (kBitmapL, kBitmapR) for
    // run() to send. What fails is logged; the first failure's words are returned.
    std::string publish_pngs(std::uint32_t bitmaps);
    // Worker or state thread: a restore's problems, for run() to show the UI.
    void post_restore_notice(const std::string& text);

    // Worker, or the instantiation thread without a worker (no lock: a blocked log must
    // not stall a save): writes the recorded order-change lines to the log.
    void write_order_lines();
    // Worker (no lock): run()'s request for the lines is taken; run() may ask again.
    void order_lines_taken() { order_lines_asked_.store(false, std::memory_order_relaxed); }

private:
    ComponentBridge& component_;
    const Lv2Log& log_;
    std::mutex mutex_;
    std::int32_t current_program_ = 0;
    // The notices asked for so far: their counts only grow (NoticesToSend).
    NoticesToSend notices_asked_;
};

}  // namespace tsv::lv2
