#pragma once
// The audio thread's ends of everything the worker and the state thread hand it: the
// values that play, the bitmaps' PNG encodings, the notices to send, a restore's
// problems, and whether the worker was asked to write the order-change lines. The
// writing ends are ControlSide's, which derives from this class; run() (AudioCycle) is
// given this class only.
//
// Audio thread only, every function here: no allocation, no lock, never waits.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "lv2/Limits.h"
#include "lv2/NoticesToSend.h"
#include "lv2/PngMailbox.h"
#include "lv2/PortIndex.h"
#include "lv2/WorkerJob.h"
#include "plugin/Handover.h"
#include "plugin/PlayingValues.h"

namespace tsv::lv2 {

// A message for the UI, zero-terminated.
struct NoticeText {
    char text[kResponseTextCapacity] = {};
};

class HandoverReader {
public:
    using Ports = const float* const (&)[kParameterCount];

    HandoverReader(const HandoverReader&) = delete;
    HandoverReader& operator=(const HandoverReader&) = delete;

    // Audio thread: what was handed over since the last cycle, then every port that
    // changed, goes to the store (plugin::PlayingValues::play).
    void play(Ports ports, plugin::ParameterStore& store) { playing_.play(ports, store); }
    // Audio thread (activate): the parameters the effect moves start where their ports are.
    void restart(Ports ports, plugin::ParameterStore& store) { playing_.restart(ports, store); }

    // Audio thread: the newest notices, when new ones were handed over.
    bool take_notices(NoticesToSend& out) { return notices_.take(out); }

    // Audio thread: a channel's new PNG encoding, or null; end_png() or cancel_png()
    // (to read it again next cycle) follows a non-null result.
    const unsigned char* begin_png(int channel, std::size_t& size) { return png_[channel].begin_read(size); }
    void end_png(int channel) { png_[channel].end_read(); }
    void cancel_png(int channel) { png_[channel].cancel_read(); }

    // Audio thread: a restore's problems, or null; end_restore_notice() or
    // cancel_restore_notice() follows a non-null result.
    const char* begin_restore_notice();
    void end_restore_notice() { restore_notice_.end_read(); }
    void cancel_restore_notice() { restore_notice_.cancel_read(); }

    // Audio thread: true once when the worker is to be asked for the order-change
    // lines (until the worker took the request, it is not asked again).
    bool ask_for_order_lines();
    // Audio thread: the request could not be scheduled; it is asked again next cycle.
    void order_lines_not_asked() { order_lines_asked_.store(false, std::memory_order_relaxed); }

protected:
    // Instantiation: the PNG buffers are allocated here, once.
    HandoverReader();
    ~HandoverReader() = default;

    plugin::PlayingValues playing_{kParamScanL, kParamScanR};
    PngMailbox png_[2];
    plugin::Handover<NoticesToSend> notices_;
    plugin::Handover<NoticeText> restore_notice_;
    // Set by run() when it asked the worker for the order-change lines; cleared by the
    // worker before it writes them.
    std::atomic<bool> order_lines_asked_{false};
};

}  // namespace tsv::lv2
