#include "lv2/HandoverReader.h"

#include "dsp/OrderChangeLog.h"

namespace tsv::lv2 {

// Instantiation.
HandoverReader::HandoverReader() : png_{PngMailbox(kPngCapacity), PngMailbox(kPngCapacity)} {}

// Audio thread.
const char* HandoverReader::begin_restore_notice() {
    const NoticeText* notice = restore_notice_.begin_read();
    return notice ? notice->text : nullptr;
}

// Audio thread.
bool HandoverReader::ask_for_order_lines() {
    if (order_lines_asked_.load(std::memory_order_relaxed)) return false;
    if (!usp::OrderChangeLog::instance().pending()) return false;
    // Set before the request: the worker may clear it before schedule_work returns.
    order_lines_asked_.store(true, std::memory_order_relaxed);
    return true;
}

}  // namespace tsv::lv2
