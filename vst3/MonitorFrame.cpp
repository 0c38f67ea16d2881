/*
 * Hands one shared frame between two threads: state_ goes from empty to writing, ready, reading
 * and back to empty, and the side whose exchange succeeds owns the frame until it stores the next
 * state.
 */
#include "vst3/MonitorFrame.h"

namespace tsv::vst3 {

MonitorFrame::Frame* MonitorFrame::begin_write() {
    std::uint32_t expected = state_.load(std::memory_order_acquire);
    if (expected != kEmpty && expected != kReady) return nullptr;
    // Fails when the reader has claimed the ready frame since the load.
    return state_.compare_exchange_strong(expected, kWriting, std::memory_order_acq_rel) ? &frame_ : nullptr;
}

bool MonitorFrame::take(Frame& out) {
    std::uint32_t expected = kReady;
    if (!state_.compare_exchange_strong(expected, kReading, std::memory_order_acq_rel)) return false;
    out = frame_;
    state_.store(kEmpty, std::memory_order_release);
    return true;
}

}  // namespace tsv::vst3
