#include "lv2/AudioCycle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include <lv2/atom/util.h>

namespace tsv::lv2 {

// Instantiation.
AudioCycle::AudioCycle(RenderSide& component, HandoverReader& handovers, const Urids& urids, double sample_rate)
    : component_(component), handovers_(handovers), urids_(urids), decoder_(urids), notifier_(urids),
      monitor_(sample_rate) {
    transport_.set_sample_rate(sample_rate);
}

// Instantiation.
void AudioCycle::init(const LV2_URID_Map* map, const LV2_Worker_Schedule* schedule) {
    notifier_.init(map);
    schedule_ = schedule;
}

// Instantiation or audio thread.
void AudioCycle::connect_port(std::uint32_t port, void* data) {
    if (port < kParameterCount) {
        controls_[port] = static_cast<const float*>(data);
        return;
    }
    switch (port) {
        case kPortInL: in_l_ = static_cast<const float*>(data); break;
        case kPortInR: in_r_ = static_cast<const float*>(data); break;
        case kPortOutL: out_l_ = static_cast<float*>(data); break;
        case kPortOutR: out_r_ = static_cast<float*>(data); break;
        case kPortScanL: scan_l_ = static_cast<float*>(data); break;
        case kPortScanR: scan_r_ = static_cast<float*>(data); break;
        case kPortControl: control_ = static_cast<const LV2_Atom_Sequence*>(data); break;
        case kPortNotify: notify_ = static_cast<LV2_Atom_Sequence*>(data); break;
        default: break;
    }
}

// Audio thread.
void AudioCycle::activate() {
    // The scan starts again where its port puts it (the effect moves it while it plays).
    handovers_.restart(controls_, component_);
    component_.reset();
}

// Audio thread.
void AudioCycle::run(std::uint32_t frames) {
    notifier_.begin(notify_);
    send_restore_notice();
    // The notices before the values: the worker hands the values over first, so the
    // values a notice shows are taken in the same cycle or before.
    handovers_.take_notices(notices_taken_);
    handovers_.play(controls_, component_);
    if (control_ && urids_.mapped()) {
        LV2_ATOM_SEQUENCE_FOREACH(control_, event) { handle_event(event); }
    }
    component_.set_metering(monitor_.listening());
    monitor_.measure_input(in_l_, in_r_, frames);
    render(frames);
    monitor_.measure_output(out_l_, out_r_, frames);
    if (scan_l_) *scan_l_ = component_.parameter(kParamScanL);
    if (scan_r_) *scan_r_ = component_.parameter(kParamScanR);
    send_results();
    send_notices();
    send_pngs();
    send_monitor(frames);
    notifier_.finish();
    schedule_order_lines();
}

// Audio thread.
void AudioCycle::render(std::uint32_t frames) {
    if (!out_l_ || !out_r_) return;
    bool rendered = true;
    std::uint32_t done = 0;
    while (done < frames) {
        const std::uint32_t chunk = std::min(frames - done, component_.max_block());
        au::ComponentHost::Transport t;
        if (transport_.known()) {
            t.beat = transport_.beat();
            t.tempo = transport_.tempo();
            t.timeSigNumerator = transport_.time_sig_numerator();
            t.timeSigDenominator = transport_.time_sig_denominator();
            t.currentMeasureDownBeat = transport_.downbeat();
            const double samples_per_beat = transport_.sample_rate() * 60.0 / t.tempo;
            const double to_next = (std::ceil(t.beat) - t.beat) * samples_per_beat;
            // A hostile tempo or position (1e-305 BPM, a speed that overflows) makes
            // this infinite or not a number: such a value is never converted.
            t.deltaSampleOffsetToNextBeat =
                std::isfinite(to_next) ? static_cast<std::uint32_t>(std::clamp(to_next, 0.0, 4294967295.0)) : 0u;
        }
        component_.set_transport(t);
        rendered = component_.render(in_l_ ? in_l_ + done : nullptr, in_r_ ? in_r_ + done : nullptr, out_l_ + done,
                                     out_r_ + done, chunk) &&
                   rendered;
        transport_.advance(chunk);
        done += chunk;
    }
    // Once for each run of failed cycles, not in every cycle of it.
    if (!rendered && !render_failure_reported_)
        report("The effect did not render: the output is silent until it renders again.");
    render_failure_reported_ = !rendered;
}

// Audio thread.
void AudioCycle::handle_event(const LV2_Atom_Event* event) {
    if (event->body.type != urids_.atom_Object && event->body.type != urids_.atom_Blank) return;
    if (event->body.size < sizeof(LV2_Atom_Object_Body)) return;
    const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
    const LV2_URID otype = object->body.otype;
    if (otype == urids_.time_Position) {
        const auto frame = static_cast<std::uint32_t>(std::max<std::int64_t>(0, event->time.frames));
        transport_.apply(object, urids_, frame);
    } else if (otype == urids_.patch_Set) {
        act_on(decoder_.decode_set(object));
    } else if (otype == urids_.patch_Get) {
        act_on(decoder_.decode_get(object));
    }
}

// Audio thread.
void AudioCycle::act_on(const PatchRequest& request) {
    for (int channel = 0; channel < 2; ++channel)
        if (request.paths_to_resend & bitmap_of(channel)) path_changed_[channel] = paths_[channel][0] != 0;
    switch (request.action) {
        case PatchRequest::Action::Nothing:
            return;
        case PatchRequest::Action::Refuse:
            report(request.refusal);
            return;
        case PatchRequest::Action::Monitor:
            monitor_.subscribe(request.monitor_on);
            return;
        case PatchRequest::Action::Schedule:
            break;
    }
    if (request.job.kind == JobKind::LoadBitmap) {
        // The path is the bitmap's once the worker says it loaded.
        const int channel = request.job.channel;
        pending_path_ids_[channel] = next_job_id_;
        std::memcpy(pending_paths_[channel], request.text, request.length);
        pending_paths_[channel][request.length] = 0;
    }
    schedule(request.job, request.text, request.length);
}

// Audio thread.
void AudioCycle::schedule(const JobHeader& job, const char* text, std::size_t length) {
    const bool logs = job.kind == JobKind::LogMessage;
    if (!schedule_) {
        if (!logs) report("The host offers no worker: bitmaps and banks cannot be changed.");
        return;
    }
    JobHeader header = job;
    header.id = next_job_id_++;
    const std::size_t size =
        WorkerJob::encode(header, std::string_view(text ? text : "", length), job_buffer_, sizeof job_buffer_);
    const bool sent = size > 0 && schedule_->schedule_work(schedule_->handle, static_cast<std::uint32_t>(size),
                                                           job_buffer_) == LV2_WORKER_SUCCESS;
    if (!sent && !logs) report("The host's worker is busy: the request was dropped, try again.");
}

// Audio thread.
void AudioCycle::schedule_order_lines() {
    if (!schedule_ || !handovers_.ask_for_order_lines()) return;
    JobHeader header;
    header.kind = JobKind::WriteOrderChangeLines;
    header.id = next_job_id_++;
    const std::size_t size = WorkerJob::encode(header, {}, job_buffer_, sizeof job_buffer_);
    if (size == 0 || schedule_->schedule_work(schedule_->handle, static_cast<std::uint32_t>(size), job_buffer_) !=
                         LV2_WORKER_SUCCESS)
        handovers_.order_lines_not_asked();  // asked again in the next cycle
}

// Audio thread.
void AudioCycle::report(const char* text) {
    JobResult result;
    result.kind = JobKind::LogMessage;
    WorkerJob::set_text(result, text);
    queue_result(result);
    JobHeader header;
    header.kind = JobKind::LogMessage;
    schedule(header, text, std::strlen(text));
}

// Audio thread.
void AudioCycle::queue_result(const JobResult& result) {
    if (!result.text[0]) return;  // nothing to tell
    // The queue's messages wait for cycles with room; those beyond it are counted and
    // end in one line (the host's log has every one of them).
    if (result_count_ == kResultQueueLength) {
        ++results_not_queued_;
        return;
    }
    results_[result_count_++] = result;
}

// Audio thread.
LV2_Worker_Status AudioCycle::take_response(std::uint32_t size, const void* data) {
    JobResult result;
    if (!WorkerJob::decode_result(data, size, result)) return LV2_WORKER_ERR_UNKNOWN;
    if (result.kind == JobKind::LoadBitmap && result.ok && (result.channel == 0 || result.channel == 1) &&
        pending_path_ids_[result.channel] == result.id) {
        std::memcpy(paths_[result.channel], pending_paths_[result.channel], sizeof paths_[0]);
        path_changed_[result.channel] = true;
    }
    queue_result(result);
    return LV2_WORKER_SUCCESS;
}

// ---- notifications ------------------------------------------------------------------------

// Audio thread.
void AudioCycle::send_restore_notice() {
    const char* text = handovers_.begin_restore_notice();
    if (!text) return;
    if (notifier_.active() && !notifier_.message(text)) {
        handovers_.cancel_restore_notice();  // no room: next cycle
        return;
    }
    handovers_.end_restore_notice();
}

// Audio thread.
void AudioCycle::send_results() {
    if (!notifier_.active()) {
        result_count_ = 0;
        results_not_queued_ = 0;
        return;
    }
    int sent = 0;
    for (; sent < result_count_; ++sent) {
        if (!notifier_.message(results_[sent].text)) break;
    }
    if (sent > 0) {
        std::memmove(&results_[0], &results_[sent], sizeof(JobResult) * (result_count_ - sent));
        result_count_ -= sent;
    }
    if (result_count_ == 0 && results_not_queued_ > 0) {
        // "... and 24 more messages (see the host's log)."
        char line[64] = "... and ";
        std::size_t at = std::strlen(line);
        char digits[12];
        int count = 0;
        for (std::uint32_t n = results_not_queued_; n > 0 || count == 0; n /= 10) digits[count++] = static_cast<char>('0' + n % 10);
        while (count > 0) line[at++] = digits[--count];
        const char* tail = results_not_queued_ == 1 ? " more message (see the host's log)." : " more messages (see the host's log).";
        std::memcpy(line + at, tail, std::strlen(tail) + 1);
        if (notifier_.message(line)) results_not_queued_ = 0;
    }
    for (int channel = 0; channel < 2; ++channel) {
        if (path_changed_[channel] && notifier_.path(channel, paths_[channel])) path_changed_[channel] = false;
    }
}

// Audio thread.
void AudioCycle::send_notices() {
    if (!notifier_.active()) return;
    for (int k = 0; k < kNoticeKinds; ++k) {
        if (notices_taken_.asked[k] == notices_sent_[k]) continue;
        bool sent = false;
        switch (kNotices[k]) {
            case Notice::Values: {
                // Read here, after the render, rather than taken with the notice on the
                // worker: the component's parameters are what this cycle played (the
                // ports' latest values and any values handed over).
                float values[kParameterCount];
                component_.running_values(values);
                sent = notifier_.values(values);
                break;
            }
            case Notice::Program: sent = notifier_.program(notices_taken_.program); break;
            case Notice::Names: sent = notifier_.names(notices_taken_.names); break;
        }
        if (sent) notices_sent_[k] = notices_taken_.asked[k];
    }
}

// Audio thread.
void AudioCycle::send_pngs() {
    if (!notifier_.active()) return;
    for (int channel = 0; channel < 2; ++channel) {
        std::size_t size = 0;
        const unsigned char* bytes = handovers_.begin_png(channel, size);
        if (!bytes) continue;
        if (notifier_.png(channel, bytes, size)) {
            handovers_.end_png(channel);
        } else if (!notifier_.could_ever_hold(size)) {
            handovers_.end_png(channel);
            notifier_.message("The host's notification buffer is too small to show the bitmap.");
        } else {
            handovers_.cancel_png(channel);  // next cycle
        }
    }
}

// Audio thread.
void AudioCycle::send_monitor(std::uint32_t frames) {
    const vx::EffectTessivar* const effect = component_.effect();
    // Frames count even when nothing can be sent, so the lease runs out.
    if (!monitor_.advance(frames) || !notifier_.active() || !effect) return;
    const std::size_t state = monitor_.fill_state(*effect);
    // Both messages or none (next cycle again); the wet peaks are taken only then.
    if (!notifier_.room_for_monitor(state, FilterMonitor::kMeterCount)) return;
    float wet[2];
    component_.take_wet_peaks(wet);
    const std::size_t meters = monitor_.fill_meters(wet);
    notifier_.monitor(monitor_.state(), state, monitor_.meters(), meters);
    monitor_.sent();
}

}  // namespace tsv::lv2
