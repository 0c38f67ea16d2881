/*
 * Runs the effect inside a host. process renders on the audio thread and never takes
 * control_mutex_; program switches, file work and renames run as jobs and do take it, as do the
 * state, setup and tail calls. New values reach the sound through hand_over and playing_, and
 * those made by a job also reach the host through report_. Changes from the host go into
 * host_values_ for playing and latest_ for saving. The editor learns of results by polling through
 * notify. Whoever waits for the jobs must do so before locking, since they need the same mutex.
 */
#include "vst3/TessivarProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/EffectTessivar.h"
#include "engine/SampleRateRange.h"
#include "lv2/FactoryPresetJob.h"
#include "lv2/JobFiles.h"
#include "lv2/WorkerJob.h"
#include "public.sdk/source/vst/vstbus.h"
#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "vst3/BundleFolder.h"
#include "vst3/ContextTransport.h"
#include "vst3/ParameterScale.h"
#include "vst3/TailLength.h"

namespace tsv::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// A larger block from the host still plays: render_piece cuts it into chunks of at most max_block_
// frames.
constexpr std::uint32_t kLargestMaxBlock = 1u << 16;
// The parameters the effect moves itself: they follow a host's value only on a change.
constexpr std::uint32_t kMovedByEffect[2] = {vx::kLoopIndexL, vx::kLoopIndexR};

bool moved_by_effect(std::uint32_t index) { return index == kMovedByEffect[0] || index == kMovedByEffect[1]; }

// Every byte of a host's stream, at most SessionState::kMaxSize; false when it is longer.
bool read_all(IBStream* stream, std::string& bytes) {
    bytes.clear();
    char buffer[65536];
    for (;;) {
        int32 got = 0;
        if (stream->read(buffer, sizeof buffer, &got) != kResultOk || got <= 0) return true;
        if (bytes.size() + std::size_t(got) > SessionState::kMaxSize) return false;
        bytes.append(buffer, std::size_t(got));
        if (got < static_cast<int32>(sizeof buffer)) return true;
    }
}

// The stream may take fewer bytes than offered, so writing goes on from where it stopped. Each
// offer is capped at 2^30 bytes to fit int32, and a write that takes nothing fails, as the loop
// would otherwise never end.
bool write_all(IBStream* stream, const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const int32 size = static_cast<int32>(std::min<std::size_t>(bytes.size() - at, 1u << 30));
        int32 written = 0;
        if (stream->write(const_cast<char*>(bytes.data() + at), size, &written) != kResultOk || written <= 0)
            return false;
        at += std::size_t(written);
    }
    return true;
}

// The UTF-8 text of a message's binary attribute.
bool text_attribute(IAttributeList* attributes, const char* id, std::string& out) {
    const void* data = nullptr;
    uint32 size = 0;
    if (!attributes || attributes->getBinary(id, data, size) != kResultOk || !data) return false;
    out.assign(static_cast<const char*>(data), size);
    if (const std::size_t nul = out.find('\0'); nul != std::string::npos) out.resize(nul);
    return true;
}

}  // namespace

TessivarProcessor::TessivarProcessor() { setControllerClass(kControllerUid); }

TessivarProcessor::~TessivarProcessor() = default;

FUnknown* TessivarProcessor::create(void*) { return static_cast<IAudioProcessor*>(new TessivarProcessor); }

tresult PLUGIN_API TessivarProcessor::initialize(FUnknown* context) {
    const tresult result = Component::initialize(context);
    if (result != kResultOk) return result;
    audioInputs.push_back(owned(new AudioBus(STR16("Stereo In"), kMain, BusInfo::kDefaultActive, SpeakerArr::kStereo)));
    audioOutputs.push_back(owned(new AudioBus(STR16("Stereo Out"), kMain, BusInfo::kDefaultActive, SpeakerArr::kStereo)));
    bundle_dir_ = BundleFolder::resources();
    std::lock_guard<std::mutex> lock(control_mutex_);
    // The component exists before the job thread does, so no job can find it absent at the start.
    // If it cannot be opened, jobs_ stays null and notify refuses messages.
    if (!open_component(sample_rate_, max_block_)) return kResultFalse;
    jobs_ = std::make_unique<JobThread>([this](int slot) { run_program_switch(slot); });
    return kResultOk;
}

tresult PLUGIN_API TessivarProcessor::terminate() {
    // The job thread goes first, as its jobs use component_, and outside the lock, as a job still
    // running may be waiting for control_mutex_.
    jobs_.reset();
    {
        std::lock_guard<std::mutex> lock(control_mutex_);
        component_.reset();
    }
    return Component::terminate();
}

// Builds the component and its PlayingValues in locals and moves them in only on success, so a
// failure leaves the old ones in place. The caller holds control_mutex_. The copies of the values
// start from the component's own: host_values_ for the audio thread, latest_ for state and tail.
bool TessivarProcessor::open_component(double sample_rate, std::uint32_t max_block) {
    auto component = std::make_unique<lv2::ComponentBridge>(bundle_dir_.empty() ? nullptr : bundle_dir_.c_str(),
                                                             sample_rate, max_block);
    if (!component->ok()) {
        error_ = "the effect could not be opened: " + component->error();
        return false;
    }
    auto playing = std::make_unique<plugin::PlayingValues>(
        std::initializer_list<std::uint32_t>{kMovedByEffect[0], kMovedByEffect[1]});
    float initial[kParameterCount];
    for (std::uint32_t i = 0; i < kParameterCount; ++i) initial[i] = component->parameter(i);
    playing->begin(initial);
    for (std::uint32_t i = 0; i < kParameterCount; ++i) {
        host_values_[i] = initial[i];
        // PlayingValues reads the host's values through these pointers, so apply_change and
        // send_report only write host_values_ and the next play sees it.
        ports_[i] = &host_values_[i];
        latest_[i].store(initial[i], std::memory_order_relaxed);
    }
    monitor_ = std::make_unique<lv2::FilterMonitor>(sample_rate);
    monitor_seen_ = 0;   // an editor that listened keeps listening at the new rate
    component_ = std::move(component);
    playing_ = std::move(playing);
    sample_rate_ = sample_rate;
    max_block_ = max_block;
    return true;
}

tresult PLUGIN_API TessivarProcessor::setActive(TBool state) {
    if (state && component_) {
        // From rest, as the LV2 plug-in's activate: the scan starts where its value puts it.
        playing_->restart(ports_, *component_);
        component_->reset();
    }
    return Component::setActive(state);
}

tresult PLUGIN_API TessivarProcessor::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                         SpeakerArrangement* outputs, int32 numOuts) {
    if (numIns == 1 && numOuts == 1 && inputs[0] == SpeakerArr::kStereo && outputs[0] == SpeakerArr::kStereo)
        return kResultTrue;
    return kResultFalse;
}

tresult PLUGIN_API TessivarProcessor::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) {
    if (index != 0) return kInvalidArgument;
    (void)dir;
    arr = SpeakerArr::kStereo;
    return kResultTrue;
}

tresult PLUGIN_API TessivarProcessor::canProcessSampleSize(int32 symbolicSampleSize) {
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API TessivarProcessor::setupProcessing(ProcessSetup& setup) {
    if (setup.symbolicSampleSize != kSample32) return kResultFalse;
    if (!vx::SampleRateRange::contains(setup.sampleRate)) return kResultFalse;
    // Held in 1 to 65536: a host's 0 becomes 1, since render_piece would never advance with chunks
    // of 0 frames.
    const auto max_block = static_cast<std::uint32_t>(std::clamp<int32>(setup.maxSamplesPerBlock, 1, kLargestMaxBlock));
    // Drained before the lock is taken: the jobs need control_mutex_ themselves, and waiting for
    // them while holding it would never end. What they changed is then part of the state carried
    // over below.
    if (jobs_) jobs_->drain();
    std::lock_guard<std::mutex> lock(control_mutex_);
    if (component_ && setup.sampleRate == sample_rate_ && max_block == max_block_) return kResultOk;
    // A new component at the new rate, with everything of the old one.
    const SessionState kept = capture_state();
    if (!open_component(setup.sampleRate, max_block)) return kResultFalse;
    std::string problems;
    apply_state(kept, problems);
    if (!problems.empty()) set_job_text(problems);
    return kResultOk;
}

uint32 PLUGIN_API TessivarProcessor::getTailSamples() {
    std::lock_guard<std::mutex> lock(control_mutex_);
    if (!component_) return kNoTail;
    float values[kParameterCount];
    // latest_ is atomic and so can be read here, while host_values_ belongs to the audio thread.
    for (std::uint32_t i = 0; i < kParameterCount; ++i) values[i] = latest_[i].load(std::memory_order_relaxed);
    return TailLength::samples(values, sample_rate_);
}

uint32 PLUGIN_API TessivarProcessor::getProcessContextRequirements() {
    return IProcessContextRequirements::kNeedTempo | IProcessContextRequirements::kNeedTimeSignature |
           IProcessContextRequirements::kNeedProjectTimeMusic | IProcessContextRequirements::kNeedBarPositionMusic |
           IProcessContextRequirements::kNeedTransportState;
}

// ---- audio thread ------------------------------------------------------------------------

tresult PLUGIN_API TessivarProcessor::process(ProcessData& data) {
    if (!component_ || !playing_) return kNotInitialized;
    if (data.symbolicSampleSize != kSample32) return kInvalidArgument;
    const int32 frames = std::max<int32>(data.numSamples, 0);
    points_.collect(data.inputParameterChanges, frames);
    // Comes before any change of this block is applied: it makes the last job's values the host's
    // values, and the block's own changes must then overwrite them, not the reverse.
    send_report(data);
    monitor_before(data, frames);
    // What a job or a state handed over first: the host's changes of this block are newer.
    playing_->play(ports_, *component_);
    std::size_t next = 0;
    int32 cursor = 0;
    // Splits the block at the change points, relying on their rising offsets. With 512 frames and
    // points at 0 and 200, the first is applied and frames 0 to 199 are rendered, then the second
    // is applied and 200 to 511 follow. The body runs once even for 0 frames, so a block that
    // brings only parameter changes still has all of them applied.
    do {
        while (next < points_.size() && (points_[next].offset <= cursor || frames == 0)) apply_change(points_[next++]);
        const int32 end = next < points_.size() ? points_[next].offset : frames;
        playing_->play(ports_, *component_);
        if (end > cursor) render_piece(data, cursor, end - cursor);
        cursor = end;
    } while (cursor < frames);
    if (data.numOutputs > 0 && data.outputs[0].numChannels >= 2 && data.outputs[0].channelBuffers32) {
        bool silent = true;
        for (int c = 0; c < 2 && silent; ++c) {
            const float* out = data.outputs[0].channelBuffers32[c];
            for (int32 i = 0; i < frames && silent; ++i) silent = out[i] == 0.0f;
        }
        // One bit for each channel: both are set when every sample of both is zero, and a single
        // other sample clears them both.
        data.outputs[0].silenceFlags = silent ? 3 : 0;
    }
    monitor_after(data, frames);
    return kResultOk;
}

// Audio thread: the editor's poll starts or stops the measuring; the input is measured
// before the render (a host may hand the same buffers for input and output).
void TessivarProcessor::monitor_before(ProcessData& data, int32 frames) {
    if (!monitor_) return;
    // Each poll raises the count, also when on or off stays the same, so subscribe is called again
    // and the listening is renewed.
    const std::uint64_t requests = monitor_requests_.load(std::memory_order_acquire);
    if (requests != monitor_seen_) {
        monitor_seen_ = requests;
        monitor_->subscribe(monitor_on_.load(std::memory_order_acquire));
    }
    component_->set_metering(monitor_->listening());
    const float* in[2] = {nullptr, nullptr};
    if (data.numInputs > 0 && data.inputs[0].numChannels >= 2 && data.inputs[0].channelBuffers32) {
        in[0] = data.inputs[0].channelBuffers32[0];
        in[1] = data.inputs[0].channelBuffers32[1];
    }
    monitor_->measure_input(in[0], in[1], static_cast<std::uint32_t>(frames));
}

// Audio thread: the output's peaks, and a frame for the editor when one is due.
void TessivarProcessor::monitor_after(ProcessData& data, int32 frames) {
    if (!monitor_) return;
    const float* out[2] = {nullptr, nullptr};
    if (data.numOutputs > 0 && data.outputs[0].numChannels >= 2 && data.outputs[0].channelBuffers32) {
        out[0] = data.outputs[0].channelBuffers32[0];
        out[1] = data.outputs[0].channelBuffers32[1];
    }
    monitor_->measure_output(out[0], out[1], static_cast<std::uint32_t>(frames));
    const vx::EffectTessivar* effect = component_->effect();
    // Frames count even when nothing can be handed over, so that the lease runs out.
    if (!monitor_->advance(static_cast<std::uint32_t>(frames)) || !effect) return;
    MonitorFrame::Frame* frame = monitor_frame_.begin_write();
    if (!frame) return;   // the reader copies the last one: next block again
    frame->state_count = monitor_->fill_state(*effect);
    std::memcpy(frame->state, monitor_->state(), frame->state_count * sizeof(float));
    float wet[2];
    component_->take_wet_peaks(wet);
    monitor_->fill_meters(wet);
    std::memcpy(frame->meters, monitor_->meters(), sizeof frame->meters);
    frame->scan[0] = component_->parameter(kMovedByEffect[0]);
    frame->scan[1] = component_->parameter(kMovedByEffect[1]);
    monitor_frame_.publish();
    // Marked as sent only after publishing: the early return above leaves the frame due, so the
    // next block tries again.
    monitor_->sent();
}

void TessivarProcessor::apply_change(const ChangePoint& point) {
    if (point.id < kParameterCount) {
        // Both copies are written: host_values_ plays through ports_, latest_ is what getState and
        // getTailSamples read from other threads.
        host_values_[point.id] = static_cast<float>(ParameterScale::to_plain(point.id, point.normalized));
        latest_[point.id].store(host_values_[point.id], std::memory_order_relaxed);
    } else if (point.id == kProgramParameterId && jobs_) {
        // Undoes slot / 15 with sixteen equal ranges: slot 5 arrives as 0.3333, times 16 is 5.33,
        // so 5. The value 1.0 gives 16 and is brought back to 15. The switch itself is left to a
        // job, because run_program_switch takes a lock.
        const double slot = std::floor(std::clamp(point.normalized, 0.0, 1.0) * kProgramCount);
        jobs_->request_program(static_cast<int>(std::min<double>(slot, kProgramCount - 1)));
    }
}

void TessivarProcessor::render_piece(ProcessData& data, int32 start, int32 frames) {
    if (data.numOutputs < 1 || data.outputs[0].numChannels < 2 || !data.outputs[0].channelBuffers32) return;
    float* const* out = data.outputs[0].channelBuffers32;
    const float* in[2] = {nullptr, nullptr};
    // When the host flags both channels as silent the input goes in as null and the buffers are
    // not read; with only one flagged, both are read as usual.
    if (data.numInputs > 0 && data.inputs[0].numChannels >= 2 && data.inputs[0].channelBuffers32 &&
        (data.inputs[0].silenceFlags & 3) != 3) {
        in[0] = data.inputs[0].channelBuffers32[0];
        in[1] = data.inputs[0].channelBuffers32[1];
    }
    // With max_block_ 256 a piece of 600 frames becomes chunks of 256, 256 and 88. The transport
    // is worked out anew for each, at its offset from the block's start.
    for (int32 done = 0; done < frames;) {
        const int32 chunk = std::min<int32>(frames - done, static_cast<int32>(max_block_));
        const int32 at = start + done;
        component_->set_transport(ContextTransport::at(data.processContext, sample_rate_, at));
        component_->render(in[0] ? in[0] + at : nullptr, in[1] ? in[1] + at : nullptr, out[0] + at, out[1] + at,
                           static_cast<std::uint32_t>(chunk));
        done += chunk;
    }
}

void TessivarProcessor::send_report(ProcessData& data) {
    // Nothing to do unless a job has published a report since the last one taken. Its values then
    // go to the host as output changes at offset 0; if the host gave no list for them,
    // host_values_ is still updated.
    if (!report_.take(report_taken_)) return;
    IParameterChanges* changes = data.outputParameterChanges;
    for (std::uint32_t i = 0; i < kParameterCount; ++i) {
        // The effect moves these two itself and follows the host only on a change; a new number in
        // host_values_ would look like one.
        if (moved_by_effect(i)) continue;
        // What plays now counts as the host's value: a host that sends it back changes nothing.
        host_values_[i] = report_taken_.values[i];
        int32 queue_index = 0;
        IParamValueQueue* queue = changes ? changes->addParameterData(i, queue_index) : nullptr;
        int32 point_index = 0;
        if (queue) queue->addPoint(0, ParameterScale::to_normalized(i, report_taken_.values[i]), point_index);
    }
    int32 queue_index = 0;
    IParamValueQueue* queue = changes ? changes->addParameterData(kProgramParameterId, queue_index) : nullptr;
    int32 point_index = 0;
    if (queue) queue->addPoint(0, double(report_taken_.program) / (kProgramCount - 1), point_index);
}

// ---- jobs ----------------------------------------------------------------------------------

void TessivarProcessor::hand_over(const float (&values)[kParameterCount], bool report) {
    // The caller holds control_mutex_ and has already set current_program_, which goes into the
    // report. apply_state asks for no report, since the controller reads a restored state for
    // itself in setComponentState.
    plugin::ValuesToApply given;
    std::memcpy(given.values, values, sizeof given.values);
    for (std::uint32_t i = 0; i < kParameterCount; ++i) latest_[i].store(values[i], std::memory_order_relaxed);
    if (!playing_->hand_over(given)) set_job_text("The audio thread did not take the new values; they are dropped.");
    if (!report) return;
    Report r;
    std::memcpy(r.values, values, sizeof r.values);
    r.program = current_program_;
    report_.publish(r);
}

void TessivarProcessor::run_program_switch(int slot) {
    std::lock_guard<std::mutex> lock(control_mutex_);
    if (!component_) return;
    float values[kParameterCount];
    // A slot outside 0 to 15 only yields its message: no values are handed over and
    // current_program_ stays.
    const lv2::Outcome outcome = component_->select_program(slot, values);
    // Also a slot whose bitmap failed has its values applied, as in the LV2 plug-in.
    if (slot >= 0 && slot < kProgramCount) {
        current_program_ = slot;
        hand_over(values, true);
    }
    set_job_text(outcome.message);
}

// Works in three steps so that the lock is not held during file access: read the input, use the
// component under control_mutex_, write the output. data carries a file's bytes in for a load and
// out for a save or export. A failure at one step skips the later ones, and its message is what
// the editor gets to see.
void TessivarProcessor::run_file_job(int kind, int channel, int code, const std::string& path) {
    lv2::JobView job;
    job.header.kind = static_cast<lv2::JobKind>(kind);
    job.header.channel = channel;
    // code has two meanings: the preset's index for LoadFactoryPreset, the operation for
    // BitmapOperation.
    job.header.preset = code;
    job.text = path;
    std::string data;
    lv2::FactoryPresetJob factory;
    lv2::Outcome outcome = job.header.kind == lv2::JobKind::LoadFactoryPreset ? factory.read(bundle_dir_, code)
                                                                              : lv2::JobFiles::read_input(job, data);
    if (outcome.ok) {
        std::lock_guard<std::mutex> lock(control_mutex_);
        float values[kParameterCount];
        switch (job.header.kind) {
            case lv2::JobKind::LoadBitmap:
                outcome = component_->install_bitmap(channel, data, path);
                break;
            case lv2::JobKind::BitmapOperation:
                outcome = component_->bitmap_operation(channel, code);
                break;
            case lv2::JobKind::SaveBitmap:
                outcome = component_->bitmap_png(channel, data);
                break;
            case lv2::JobKind::ExportBank:
                outcome = component_->export_text(data);
                break;
            case lv2::JobKind::ImportBank:
                outcome = component_->import_text(data, path, values);
                if (outcome.ok) {
                    // Set before hand_over, which copies it into the report.
                    current_program_ = 0;  // the import applies slot 0
                    hand_over(values, true);
                }
                break;
            case lv2::JobKind::LoadFactoryPreset:
                outcome = component_->apply_factory_preset(factory, values);
                if (outcome.ok) hand_over(values, true);
                break;
            default:
                outcome = lv2::Outcome{false, "Unknown request"};
                break;
        }
    }
    if (outcome.ok && job.header.kind == lv2::JobKind::ExportBank) {
        const lv2::Outcome written = lv2::JobFiles::write_output(job, data);
        outcome = written.ok ? lv2::Outcome{true, "Preset bank exported to " + path} : written;
    } else if (outcome.ok && job.header.kind == lv2::JobKind::SaveBitmap) {
        outcome = lv2::JobFiles::write_output(job, data);
    }
    set_job_text(outcome.message);
}

// For most messages this checks the attributes, copies them into a job and returns at once, so
// kResultOk means accepted, not done; the result comes later as text through set_job_text. Monitor
// polls are answered here without a job. Ids not known go to the base class.
tresult PLUGIN_API TessivarProcessor::notify(IMessage* message) {
    if (!message || !message->getMessageID()) return kInvalidArgument;
    const std::string id = message->getMessageID();
    IAttributeList* attributes = message->getAttributes();
    int64 number = 0;
    std::string path;
    if (!jobs_) return kNotInitialized;
    if (id == message::kLoadBitmap) {
        if (!attributes || attributes->getInt("channel", number) != kResultOk || !text_attribute(attributes, "path", path))
            return kInvalidArgument;
        const int channel = number == 0 ? 0 : 1;
        jobs_->post([this, channel, path] { run_file_job(int(lv2::JobKind::LoadBitmap), channel, 0, path); });
        return kResultOk;
    }
    if (id == message::kImportBank || id == message::kExportBank) {
        if (!text_attribute(attributes, "path", path)) return kInvalidArgument;
        const lv2::JobKind kind = id == message::kImportBank ? lv2::JobKind::ImportBank : lv2::JobKind::ExportBank;
        jobs_->post([this, kind, path] { run_file_job(int(kind), 0, 0, path); });
        return kResultOk;
    }
    if (id == message::kFactoryPreset) {
        if (!attributes || attributes->getInt("index", number) != kResultOk) return kInvalidArgument;
        // Clamped before the cast, since a number such as 4294967296 could turn into 0, a real
        // index, when narrowed to int; clamped it becomes 1048576.
        request_factory_preset(static_cast<int>(std::clamp<int64>(number, -1, 1 << 20)));
        return kResultOk;
    }
    if (id == message::kBitmapOperation || id == message::kSaveBitmap) {
        const bool saving = id == message::kSaveBitmap;
        int64 code = 0;
        if (!attributes || attributes->getInt("channel", number) != kResultOk ||
            (saving ? !text_attribute(attributes, "path", path) : attributes->getInt("code", code) != kResultOk))
            return kInvalidArgument;
        const int channel = number == 0 ? 0 : 1;
        const lv2::JobKind kind = saving ? lv2::JobKind::SaveBitmap : lv2::JobKind::BitmapOperation;
        const int operation = static_cast<int>(std::clamp<int64>(code, -1, 1 << 20));
        jobs_->post([this, kind, channel, operation, path] { run_file_job(int(kind), channel, operation, path); });
        return kResultOk;
    }
    if (id == message::kStoreProgram) {
        if (!attributes || attributes->getInt("index", number) != kResultOk) return kInvalidArgument;
        // Numbers below 0 become -1 and those above 15 become 16, so a bad index stays outside the
        // 16 slots instead of landing on the first or last.
        const int slot = static_cast<int>(std::clamp<int64>(number, -1, kProgramCount));
        jobs_->post([this, slot] {
            std::lock_guard<std::mutex> lock(control_mutex_);
            const lv2::Outcome outcome = component_->store_program(slot);
            // Storing into a slot also makes it the current one, so the next saved state names it.
            if (outcome.ok) current_program_ = slot;
            set_job_text(outcome.message);
        });
        return kResultOk;
    }
    if (id == message::kMonitor) {
        int64 on = 1, all = 0;
        if (attributes) {
            attributes->getInt("on", on);
            attributes->getInt("all", all);
        }
        // The flag is stored before the count is raised, and monitor_before reads them in the
        // opposite order: when it sees the new count it also sees this flag or a later one.
        monitor_on_.store(on != 0, std::memory_order_release);
        monitor_requests_.fetch_add(1, std::memory_order_acq_rel);
        if (on != 0) answer_poll(all != 0);
        return kResultOk;
    }
    if (id == message::kRenameProgram) {
        std::string name;
        if (!attributes || attributes->getInt("index", number) != kResultOk || !text_attribute(attributes, "name", name))
            return kInvalidArgument;
        const int slot = static_cast<int>(std::clamp<int64>(number, -1, kProgramCount));
        jobs_->post([this, slot, name] {
            std::lock_guard<std::mutex> lock(control_mutex_);
            set_job_text(component_->rename_program(slot, name).message);
        });
        return kResultOk;
    }
    return Component::notify(message);
}

void TessivarProcessor::request_factory_preset(int index) {
    if (jobs_) jobs_->post([this, index] { run_file_job(int(lv2::JobKind::LoadFactoryPreset), 0, index, {}); });
}

void TessivarProcessor::finish_jobs() {
    // Waits for the jobs, so the caller must not hold control_mutex_, which they need.
    if (jobs_) jobs_->drain();
}

void TessivarProcessor::set_job_text(const std::string& text) {
    {
        // text_mutex_ is separate from control_mutex_ because jobs come here with the latter held,
        // and the text must stay readable while a long job runs.
        std::lock_guard<std::mutex> lock(text_mutex_);
        job_text_ = text;
    }
    // Every job and state ends here: what the editor shows of them may have changed.
    news_.fetch_add(1, std::memory_order_acq_rel);
}

void TessivarProcessor::send_binary(const char* id, std::initializer_list<std::pair<const char*, std::string>> binaries,
                                    std::int64_t channel) {
    IMessage* message = allocateMessage();
    if (!message) return;
    message->setMessageID(id);
    if (IAttributeList* attributes = message->getAttributes()) {
        if (channel >= 0) attributes->setInt("channel", channel);
        for (const auto& [key, bytes] : binaries)
            attributes->setBinary(key, bytes.data(), static_cast<uint32>(bytes.size()));
    }
    sendMessage(message);
    message->release();
}

void TessivarProcessor::answer_poll(bool everything) {
    // Answers in three parts, each sent only when there is something new: the latest monitor
    // frame, the bitmaps with the names, and the last text. With everything set, the last two go
    // out again even if unchanged, though an empty text or PNG is still left out.
    MonitorFrame::Frame frame;
    if (monitor_frame_.take(frame)) {
        auto floats = [](const float* values, std::size_t count) {
            return std::string(reinterpret_cast<const char*>(values), count * sizeof(float));
        };
        send_binary(message::kMonitorFrame, {{"state", floats(frame.state, frame.state_count)},
                                             {"meters", floats(frame.meters, lv2::FilterMonitor::kMeterCount)},
                                             {"scan", floats(frame.scan, 2)}});
    }
    if (everything) news_sent_ = 0;   // news_ starts at 1: it differs until sent
    // Read before the data is copied: a job that ends in between raises news_ again, and the next
    // poll sends once more. Read afterwards, its change could be missed.
    const std::uint64_t news = news_.load(std::memory_order_acquire);
    if (news != news_sent_) {
        // A job holds the lock for as long as it runs: the next poll asks again.
        std::unique_lock<std::mutex> lock(control_mutex_, std::try_to_lock);
        if (lock.owns_lock() && component_) {
            news_sent_ = news;
            std::string png[2];
            for (int channel = 0; channel < 2; ++channel) component_->bitmap_png(channel, png[channel]);
            char names[kProgramCount][lv2::kProgramNameCapacity];
            component_->program_names(names);
            // Released before sending, as the receiver's code may run inside sendMessage and no
            // job should have to wait for it.
            lock.unlock();
            for (int channel = 0; channel < 2; ++channel)
                if (!png[channel].empty()) send_binary(message::kBitmap, {{"png", png[channel]}}, channel);
            std::string list;
            // One NUL for each slot, also for an empty name: A, empty, B becomes "A\0\0B\0". The
            // controller splits at the NULs, so a slot left out would shift the names after it.
            // strnlen stops at the array's end if a name fills it.
            for (const auto& name : names) list.append(name, strnlen(name, sizeof name)).push_back('\0');
            send_binary(message::kProgramNames, {{"names", list}});
        }
    }
    const std::string text = last_job_text();
    if (everything || text != text_sent_) {
        text_sent_ = text;
        if (!text.empty()) send_binary(message::kText, {{"text", text}});
    }
}

std::string TessivarProcessor::last_job_text() {
    std::lock_guard<std::mutex> lock(text_mutex_);
    return job_text_;
}

// ---- state -----------------------------------------------------------------------------------

SessionState TessivarProcessor::capture_state() {
    // The caller holds control_mutex_. The values come from latest_, so the scan indexes are saved
    // as last set, not where the effect has moved them since. A text the component cannot give
    // stays absent, and a later load then leaves that part as it is.
    SessionState state;
    if (!component_) return state;
    state.parameters.emplace();
    for (std::uint32_t i = 0; i < kParameterCount; ++i)
        (*state.parameters)[i] = latest_[i].load(std::memory_order_relaxed);
    state.program = current_program_;
    char names[kProgramCount][lv2::kProgramNameCapacity];
    component_->program_names(names);
    state.names.emplace();
    for (int i = 0; i < kProgramCount; ++i) (*state.names)[i] = names[i];
    std::string bank;
    if (component_->bank_text(bank).ok) state.bank = std::move(bank);
    for (int channel = 0; channel < 2; ++channel) {
        std::string text;
        if (component_->bitmap64(channel, text).ok) state.bitmaps[channel] = std::move(text);
    }
    return state;
}

void TessivarProcessor::apply_state(const SessionState& state, std::string& problems) {
    // Applies what the state has and collects the messages of the parts that fail, so one bad
    // bitmap does not stop the rest. The caller holds control_mutex_. The values start from
    // latest_, for a state that brings no parameters.
    auto note = [&problems](const std::string& text) {
        if (!problems.empty()) problems += " ";
        problems += text;
    };
    float values[kParameterCount];
    for (std::uint32_t i = 0; i < kParameterCount; ++i) values[i] = latest_[i].load(std::memory_order_relaxed);
    if (state.parameters) {
        // Each held in its range, as the effect holds every value it is handed.
        for (std::uint32_t i = 0; i < kParameterCount; ++i) values[i] = vx::kParameterEntries[i].clamp((*state.parameters)[i]);
    }
    if (state.bank) {
        // Kept apart from values: the knobs may have moved since the program was chosen, so only
        // the two scan indexes are taken from the bank and the other 53 stay as saved.
        float slot_values[kParameterCount];
        const lv2::Outcome outcome = component_->load_bank_text(*state.bank, slot_values);
        if (!outcome.ok) {
            note(outcome.message);
        } else {
            // The scan starts where the live program puts it, as in the LV2 plug-in.
            for (std::uint32_t i : kMovedByEffect) values[i] = slot_values[i];
        }
    }
    // Only the number is set. Selecting the slot would bring its stored values over the saved
    // ones.
    if (state.program) current_program_ = *state.program;
    for (int channel = 0; channel < 2; ++channel) {
        if (!state.bitmaps[channel]) continue;
        const lv2::Outcome outcome = component_->restore_bitmap64(channel, *state.bitmaps[channel]);
        if (!outcome.ok) note(outcome.message);
    }
    hand_over(values, false);
}

tresult PLUGIN_API TessivarProcessor::setState(IBStream* stream) {
    if (!stream) return kInvalidArgument;
    std::string bytes;
    SessionState state;
    std::string error;
    if (!read_all(stream, bytes)) {
        set_job_text("The state is larger than any state of Tessivar; nothing was changed.");
        return kResultFalse;
    }
    if (!SessionState::decode(bytes, state, error)) {
        set_job_text(error + " Nothing was changed.");
        return kResultFalse;
    }
    // The state is decoded by now, so a refused one has changed nothing. Jobs asked for earlier
    // finish first, or they would run after the restore and change what it set.
    if (jobs_) jobs_->drain();
    std::lock_guard<std::mutex> lock(control_mutex_);
    if (!component_) return kNotInitialized;
    std::string problems;
    apply_state(state, problems);
    // An empty text is set too: it replaces the last message and raises news_, so the editor's
    // next poll brings the restored bitmaps and names. kResultFalse below means that some parts
    // failed while the others were applied.
    set_job_text(problems);
    return problems.empty() ? kResultOk : kResultFalse;
}

tresult PLUGIN_API TessivarProcessor::getState(IBStream* stream) {
    if (!stream) return kInvalidArgument;
    std::string bytes;
    // What was asked for before is in the state.
    if (jobs_) jobs_->drain();
    {
        std::lock_guard<std::mutex> lock(control_mutex_);
        if (!component_) return kNotInitialized;
        // Encoded under the lock but written after it, so a slow host stream holds up no job.
        bytes = capture_state().encode();
    }
    return write_all(stream, bytes) ? kResultOk : kResultFalse;
}

}  // namespace tsv::vst3
