#include "lv2/ControlSide.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "dsp/OrderChangeLog.h"

namespace tsv::lv2 {

// Worker or state thread.
void ControlSide::hand_over_values(const plugin::ValuesToApply& values) {
    if (!playing_.hand_over(values)) log_.warning("the audio thread did not take the new values; they are dropped");
}

// Worker or state thread.
void ControlSide::hand_over_values(const float (&values)[kParameterCount], plugin::ValuesToApply::Program program) {
    plugin::ValuesToApply given;
    std::memcpy(given.values, values, sizeof given.values);
    given.program = program;
    hand_over_values(given);
}

// Worker or state thread.
void ControlSide::publish_notices(std::uint32_t notices) {
    for (int k = 0; k < kNoticeKinds; ++k)
        if (asks_for(notices, kNotices[k])) ++notices_asked_.asked[k];
    notices_asked_.program = current_program_;
    component_.program_names(notices_asked_.names);
    // A notice that cannot be handed over now is counted still: the next one sends it.
    if (!notices_.publish(notices_asked_)) log_.warning("the audio thread did not take the notifications; they wait");
}

// Worker or state thread.
std::string ControlSide::publish_pngs(std::uint32_t bitmaps) {
    std::string first_failure;
    for (int channel = 0; channel < 2; ++channel) {
        if (!(bitmaps & bitmap_of(channel))) continue;
        unsigned char* buffer = png_[channel].begin_write();
        if (!buffer) continue;
        std::size_t size = 0;
        const Outcome outcome = component_.png(channel, buffer, png_[channel].capacity(), size);
        if (outcome.ok) {
            png_[channel].publish(size);
            continue;
        }
        png_[channel].abandon();
        log_.warning(outcome.message.c_str());
        if (first_failure.empty()) first_failure = outcome.message;
    }
    return first_failure;
}

// Worker or state thread.
void ControlSide::post_restore_notice(const std::string& text) {
    // Cut and cleaned as every message to the UI is (between characters, foreign bytes
    // as U+FFFD, "..." where cut): a restore's problems name what the session held.
    JobResult cut;
    WorkerJob::set_text(cut, text);
    NoticeText notice;
    static_assert(sizeof notice.text == sizeof cut.text);
    std::memcpy(notice.text, cut.text, sizeof notice.text);
    if (!restore_notice_.publish(notice)) log_.warning("the audio thread did not take the restore's message");
}

// Worker, or the instantiation thread without a worker.
void ControlSide::write_order_lines() {
    usp::OrderChangeLog::instance().drain([this](std::string_view line) { log_.line(std::string(line).c_str()); });
}

}  // namespace tsv::lv2
