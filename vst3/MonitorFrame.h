#pragma once
// The newest filter picture and meter readings, from the audio thread to the thread
// that answers the editor's polls (docs/vst3.md, tsv.monitor). Neither side
// ever waits: the audio thread skips a frame while the reader copies the last one, and
// the reader finds nothing while a frame is being written.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "lv2/FilterMonitor.h"

namespace tsv::vst3 {

class MonitorFrame {
public:
    struct Frame {
        float state[lv2::FilterMonitor::kStateCapacity] = {};
        std::size_t state_count = 0;
        float meters[lv2::FilterMonitor::kMeterCount] = {};
        // Where each channel's scan is (the loop index parameters as the effect moves them).
        float scan[2] = {};
    };

    // Audio thread: the frame to fill, or null while the reader holds it; publish() follows
    // a non-null result.
    Frame* begin_write();
    void publish() { state_.store(kReady, std::memory_order_release); }

    // Reader: copies the frame written since the last take; false when there is none.
    bool take(Frame& out);

private:
    static constexpr std::uint32_t kEmpty = 0, kWriting = 1, kReady = 2, kReading = 3;
    std::atomic<std::uint32_t> state_{kEmpty};
    Frame frame_;
};

}  // namespace tsv::vst3
