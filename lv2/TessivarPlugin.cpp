#include "lv2/TessivarPlugin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <lv2/atom/util.h>
#include <lv2/core/lv2_util.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include "dsp/OrderChangeLog.h"
#include "engine/EffectTessivar.h"
#include "engine/SampleRateRange.h"
#include "lv2/FactoryPresetJob.h"
#include "lv2/JobFiles.h"

namespace tsv::lv2 {
namespace {

constexpr std::uint32_t kDefaultMaxBlock = 4096;
constexpr std::uint32_t kLargestMaxBlock = 1u << 16;

const char* channel_name(int channel) { return channel == 0 ? "Bitmap L" : "Bitmap R"; }

std::uint32_t read_block_length(const LV2_Options_Option* options, const Urids& u) {
    if (!options || !u.mapped()) return kDefaultMaxBlock;
    std::int64_t nominal = 0;
    std::int64_t maximum = 0;
    for (const LV2_Options_Option* o = options; o->key != 0; ++o) {
        if (!o->value) continue;
        std::int64_t v = 0;
        if (o->type == u.atom_Int && o->size == sizeof(std::int32_t))
            v = *static_cast<const std::int32_t*>(o->value);
        else if (o->type == u.atom_Long && o->size == sizeof(std::int64_t))
            v = *static_cast<const std::int64_t*>(o->value);
        else
            continue;
        if (o->key == u.bufsz_maxBlockLength) maximum = v;
        if (o->key == u.bufsz_nominalBlockLength) nominal = v;
    }
    std::int64_t chosen = maximum > 0 ? maximum : (nominal > 0 ? nominal : kDefaultMaxBlock);
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(chosen, 1, kLargestMaxBlock));
}

}  // namespace

// ---- life cycle -------------------------------------------------------------------

std::unique_ptr<TessivarPlugin> TessivarPlugin::create(double sample_rate, const char* bundle_path,
                                                       const LV2_Feature* const* features) {
    const auto* map = static_cast<const LV2_URID_Map*>(lv2_features_data(features, LV2_URID__map));
    const auto* log = static_cast<const LV2_Log_Log*>(lv2_features_data(features, LV2_LOG__log));
    const auto* options = static_cast<const LV2_Options_Option*>(lv2_features_data(features, LV2_OPTIONS__options));
    Urids urids;
    urids.map_all(map);
    const Lv2Log early_log(log, &urids);
    if (!vx::SampleRateRange::contains(sample_rate)) {
        char text[128];
        std::snprintf(text, sizeof text, "cannot run at a sample rate of %g Hz (%g to %g Hz)", sample_rate,
                      vx::SampleRateRange::lowest, vx::SampleRateRange::highest);
        early_log.error(text);
        return nullptr;
    }
    std::unique_ptr<TessivarPlugin> self(
        new TessivarPlugin(sample_rate, bundle_path, read_block_length(options, urids)));
    if (!self->component_.ok()) {
        early_log.error(("the effect could not be opened: " + self->component_.error()).c_str());
        return nullptr;
    }
    self->urids_ = urids;
    self->log_ = Lv2Log(log, &self->urids_);
    self->schedule_ = static_cast<const LV2_Worker_Schedule*>(lv2_features_data(features, LV2_WORKER__schedule));
    if (map) lv2_atom_forge_init(&self->forge_, const_cast<LV2_URID_Map*>(map));
    if (!map) self->log_.warning("the host offers no URID map: messages, bitmaps and state are not available");
    else if (!self->schedule_) self->log_.warning("the host offers no worker: bitmaps and banks cannot be loaded");
    self->write_order_lines();
    return self;
}

TessivarPlugin::TessivarPlugin(double sample_rate, const char* bundle_path, std::uint32_t max_block)
    : component_(bundle_path, sample_rate, max_block), monitor_(sample_rate), png_{PngMailbox(kPngCapacity), PngMailbox(kPngCapacity)},
      bundle_dir_(bundle_path ? bundle_path : "") {
    transport_.set_sample_rate(sample_rate);
    float initial[kParameterCount];
    for (std::uint32_t i = 0; i < kParameterCount; ++i) initial[i] = component_.parameter(i);
    playing_.begin(initial);
}

TessivarPlugin::~TessivarPlugin() = default;

void TessivarPlugin::connect_port(std::uint32_t port, void* data) {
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

void TessivarPlugin::activate() {
    // From rest, as if just instantiated with the current port values: the scan
    // starts again where its port puts it (the effect moves it while it plays).
    playing_.restart(controls_, component_);
    component_.reset();
    write_order_lines();
}

void TessivarPlugin::deactivate() { write_order_lines(); }

// ---- audio thread ---------------------------------------------------------------------

void TessivarPlugin::run(std::uint32_t frames) {
    begin_notifications();
    emit_restore_notice();
    // The notices before the values: the worker hands the values over first, so the
    // values a notice shows are taken in the same cycle or before.
    notices_.take(notices_taken_);
    playing_.play(controls_, component_);
    if (control_ && urids_.mapped()) {
        LV2_ATOM_SEQUENCE_FOREACH(control_, event) { handle_event(event); }
    }
    vx::EffectTessivar* const engine = component_.live_engine();
    if (engine) engine->set_metering(monitor_.listening());
    monitor_.measure_input(in_l_, in_r_, frames);
    render(frames);
    monitor_.measure_output(out_l_, out_r_, frames);
    if (scan_l_) *scan_l_ = component_.parameter(kParamScanL);
    if (scan_r_) *scan_r_ = component_.parameter(kParamScanR);
    emit_results();
    emit_notices();
    emit_pngs();
    emit_monitor(frames);
    if (notifying_) lv2_atom_forge_pop(&forge_, &sequence_frame_);
    schedule_order_lines();
}

void TessivarPlugin::schedule_order_lines() {
    if (!schedule_ || order_lines_scheduled_.load(std::memory_order_relaxed)) return;
    if (!usp::OrderChangeLog::instance().pending()) return;
    // Set before the request: the worker may clear it before schedule_work returns.
    order_lines_scheduled_.store(true, std::memory_order_relaxed);
    JobHeader header;
    header.kind = JobKind::WriteLog;
    header.id = next_job_id_++;
    const std::size_t size = WorkerJob::encode(header, {}, job_buffer_, sizeof job_buffer_);
    if (size == 0 || schedule_->schedule_work(schedule_->handle, static_cast<std::uint32_t>(size), job_buffer_) !=
                         LV2_WORKER_SUCCESS)
        order_lines_scheduled_.store(false, std::memory_order_relaxed);  // asked again in the next cycle
}

void TessivarPlugin::emit_notices() {
    if (!notifying_) return;
    for (int k = 0; k < kNoticeKinds; ++k) {
        if (notices_taken_.asked[k] == notices_sent_[k]) continue;
        bool sent = false;
        switch (kNotices[k]) {
            case Notice::Values: sent = emit_values(); break;
            case Notice::Program: sent = emit_program(notices_taken_.program); break;
            case Notice::Names: sent = emit_names(notices_taken_.names); break;
        }
        if (sent) notices_sent_[k] = notices_taken_.asked[k];
    }
}

void TessivarPlugin::render(std::uint32_t frames) {
    if (!out_l_ || !out_r_) return;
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
        component_.render(in_l_ ? in_l_ + done : nullptr, in_r_ ? in_r_ + done : nullptr, out_l_ + done,
                          out_r_ + done, chunk);
        transport_.advance(chunk);
        done += chunk;
    }
}

void TessivarPlugin::handle_event(const LV2_Atom_Event* event) {
    if (event->body.type != urids_.atom_Object && event->body.type != urids_.atom_Blank) return;
    if (event->body.size < sizeof(LV2_Atom_Object_Body)) return;
    const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
    const LV2_URID otype = object->body.otype;
    if (otype == urids_.time_Position) {
        const auto frame = static_cast<std::uint32_t>(std::max<std::int64_t>(0, event->time.frames));
        transport_.apply(object, urids_, frame);
    } else if (otype == urids_.patch_Set) {
        handle_set(object);
    } else if (otype == urids_.patch_Get) {
        handle_get(object);
    }
}

const char* TessivarPlugin::path_of(const LV2_Atom* value, std::size_t& length) const {
    if (!value || (value->type != urids_.atom_Path && value->type != urids_.atom_String) || value->size == 0)
        return nullptr;
    const char* text = static_cast<const char*>(LV2_ATOM_BODY_CONST(value));
    length = strnlen(text, value->size);
    if (length == value->size || length == 0) return nullptr;  // not terminated, or empty
    return text;
}

void TessivarPlugin::handle_set(const LV2_Atom_Object* object) {
    const LV2_Atom* property = nullptr;
    const LV2_Atom* value = nullptr;
    lv2_atom_object_get(object, urids_.patch_property, &property, urids_.patch_value, &value, 0);
    if (!property || property->type != urids_.atom_URID || property->size < sizeof(LV2_URID)) {
        report("Ignored a patch:Set without a property.");
        return;
    }
    const LV2_URID key = reinterpret_cast<const LV2_Atom_URID*>(property)->body;
    const bool path_property = key == urids_.tsv_bitmapL || key == urids_.tsv_bitmapR ||
                               key == urids_.tsv_bankExport || key == urids_.tsv_bankImport;
    if (path_property) {
        std::size_t length = 0;
        const char* path = path_of(value, length);
        if (!path || length > kMaxPathLength) {
            report("Ignored a request whose value is not a usable file path.");
            return;
        }
        if (path[0] != '/') {
            report("Ignored a request with a relative file path: an absolute path is needed.");
            return;
        }
        if (key == urids_.tsv_bitmapL || key == urids_.tsv_bitmapR) {
            const int channel = key == urids_.tsv_bitmapL ? 0 : 1;
            const std::uint32_t id = next_job_id_;
            schedule(JobKind::LoadBitmap, channel, 0, path, length);
            std::memcpy(pending_paths_[channel], path, length);
            pending_paths_[channel][length] = 0;
            pending_path_ids_[channel] = id;
        } else {
            schedule(key == urids_.tsv_bankExport ? JobKind::ExportBank : JobKind::ImportBank, 0, 0, path, length);
        }
        return;
    }
    if (key == urids_.tsv_monitor) {
        std::int64_t on = 0;
        if (value && value->type == urids_.atom_Bool && value->size >= sizeof(std::int32_t))
            on = reinterpret_cast<const LV2_Atom_Bool*>(value)->body;
        else if (!int_of(value, on)) {
            report("Ignored a monitor request whose value is not a boolean.");
            return;
        }
        monitor_.subscribe(on != 0);
        return;
    }
    if (key == urids_.tsv_program || key == urids_.tsv_programStore) {
        std::int64_t slot = -1;
        if (!int_of(value, slot) || slot < 0 || slot >= static_cast<std::int64_t>(kProgramCount)) {
            report("Ignored a program request whose value is not a program slot from 0 to 15.");
            return;
        }
        schedule(key == urids_.tsv_program ? JobKind::SelectProgram : JobKind::StoreProgram, 0,
                 static_cast<int>(slot), nullptr, 0);
        return;
    }
    if (key == urids_.tsv_factoryPreset) {
        std::int64_t index = -1;
        if (!int_of(value, index) || index < 0 || index >= static_cast<std::int64_t>(kProgramCount)) {
            report("Ignored a factory preset request whose value is not a preset number from 0 to 15.");
            return;
        }
        schedule(JobKind::LoadFactoryPreset, 0, static_cast<int>(index), nullptr, 0);
        return;
    }
    if (key == urids_.tsv_programRename) {
        // [atom:Int slot, atom:String name]
        const LV2_Atom* items[2] = {nullptr, nullptr};
        int count = 0;
        if (value && value->type == urids_.atom_Tuple) {
            LV2_ATOM_TUPLE_FOREACH(reinterpret_cast<const LV2_Atom_Tuple*>(value), item) {
                if (count < 2) items[count] = item;
                ++count;
            }
        }
        std::int64_t slot = -1;
        const bool named = count == 2 && items[1]->type == urids_.atom_String && items[1]->size > 0 &&
                           static_cast<const char*>(LV2_ATOM_BODY_CONST(items[1]))[items[1]->size - 1] == 0;
        if (!named || !int_of(items[0], slot) || slot < 0 || slot >= static_cast<std::int64_t>(kProgramCount)) {
            report("Ignored a program rename that is not [slot 0 to 15, name].");
            return;
        }
        const char* name = static_cast<const char*>(LV2_ATOM_BODY_CONST(items[1]));
        schedule(JobKind::RenameProgram, 0, static_cast<int>(slot), name,
                 std::min<std::size_t>(std::strlen(name), kMaxPathLength));
        return;
    }
    if (key == urids_.tsv_bitmapOperation || key == urids_.tsv_bitmapSave) {
        const LV2_Atom* items[2] = {nullptr, nullptr};
        int count = 0;
        if (value && value->type == urids_.atom_Tuple) {
            LV2_ATOM_TUPLE_FOREACH(reinterpret_cast<const LV2_Atom_Tuple*>(value), item) {
                if (count < 2) items[count] = item;
                ++count;
            }
        }
        const bool channel_ok = count == 2 && items[0]->type == urids_.atom_Int &&
                                items[0]->size >= sizeof(std::int32_t);
        const int channel = channel_ok ? reinterpret_cast<const LV2_Atom_Int*>(items[0])->body : -1;
        if (channel != 0 && channel != 1) {
            report("Ignored a bitmap request without a channel (0 for L, 1 for R).");
            return;
        }
        if (key == urids_.tsv_bitmapOperation) {
            if (items[1]->type != urids_.atom_Int || items[1]->size < sizeof(std::int32_t)) {
                report("Ignored a bitmap operation without an operation code.");
                return;
            }
            schedule(JobKind::BitmapOperation, channel, reinterpret_cast<const LV2_Atom_Int*>(items[1])->body,
                     nullptr, 0);
            return;
        }
        std::size_t length = 0;
        const char* path = path_of(items[1], length);
        if (!path || length > kMaxPathLength || path[0] != '/') {
            report("Ignored a bitmap save without an absolute file path.");
            return;
        }
        schedule(JobKind::SaveBitmap, channel, 0, path, length);
        return;
    }
    report("Ignored a patch:Set of a property the plug-in does not have.");
}

void TessivarPlugin::handle_get(const LV2_Atom_Object* object) {
    const LV2_Atom* property = nullptr;
    lv2_atom_object_get(object, urids_.patch_property, &property, 0);
    LV2_URID key = 0;
    if (property && property->type == urids_.atom_URID && property->size >= sizeof(LV2_URID))
        key = reinterpret_cast<const LV2_Atom_URID*>(property)->body;
    if (key == 0 || key == urids_.tsv_bitmapL) path_changed_[0] = paths_[0][0] != 0;
    if (key == 0 || key == urids_.tsv_bitmapR) path_changed_[1] = paths_[1][0] != 0;
    constexpr int kNone = -2;
    if (key == 0)
        schedule(JobKind::SendBitmaps, -1, Notice::Values | Notice::Program | Notice::Names, nullptr, 0);
    else if (key == urids_.tsv_bitmapPngL) schedule(JobKind::SendBitmaps, 0, 0, nullptr, 0);
    else if (key == urids_.tsv_bitmapPngR) schedule(JobKind::SendBitmaps, 1, 0, nullptr, 0);
    else if (key == urids_.tsv_program)
        schedule(JobKind::SendBitmaps, kNone, static_cast<int>(Notice::Program), nullptr, 0);
    else if (key == urids_.tsv_programNames)
        schedule(JobKind::SendBitmaps, kNone, static_cast<int>(Notice::Names), nullptr, 0);
    else if (key == urids_.tsv_parameterValues)
        schedule(JobKind::SendBitmaps, kNone, static_cast<int>(Notice::Values), nullptr, 0);
}

bool TessivarPlugin::int_of(const LV2_Atom* value, std::int64_t& out) const {
    if (!value) return false;
    if (value->type == urids_.atom_Int && value->size >= sizeof(std::int32_t)) {
        out = reinterpret_cast<const LV2_Atom_Int*>(value)->body;
        return true;
    }
    if (value->type == urids_.atom_Long && value->size >= sizeof(std::int64_t)) {
        out = reinterpret_cast<const LV2_Atom_Long*>(value)->body;
        return true;
    }
    return false;
}

void TessivarPlugin::schedule(JobKind kind, int channel, int code, const char* text, std::size_t length) {
    if (!schedule_) {
        if (kind != JobKind::Log) report("The host offers no worker: bitmaps and banks cannot be changed.");
        return;
    }
    JobHeader header;
    header.kind = kind;
    header.channel = channel;
    header.code = code;
    header.id = next_job_id_++;
    const std::size_t size =
        WorkerJob::encode(header, std::string_view(text ? text : "", length), job_buffer_, sizeof job_buffer_);
    const bool sent = size > 0 && schedule_->schedule_work(schedule_->handle, static_cast<std::uint32_t>(size),
                                                           job_buffer_) == LV2_WORKER_SUCCESS;
    if (!sent && kind != JobKind::Log) report("The host's worker is busy: the request was dropped, try again.");
}

void TessivarPlugin::report(const char* text) {
    JobResult result;
    result.kind = JobKind::Log;
    WorkerJob::set_text(result, text);
    queue_result(result);
    schedule(JobKind::Log, 0, 0, text, std::strlen(text));
}

void TessivarPlugin::queue_result(const JobResult& result) {
    if (result_count_ == kResultQueueLength) {
        std::memmove(&results_[0], &results_[1], sizeof(JobResult) * (kResultQueueLength - 1));
        --result_count_;
    }
    results_[result_count_++] = result;
}

LV2_Worker_Status TessivarPlugin::work_response(std::uint32_t size, const void* data) {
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

LV2_Worker_Status TessivarPlugin::end_run() { return LV2_WORKER_SUCCESS; }

// ---- notifications ------------------------------------------------------------------------

void TessivarPlugin::begin_notifications() {
    notifying_ = false;
    if (!notify_ || !urids_.mapped()) return;
    const std::uint32_t capacity = notify_->atom.size;
    lv2_atom_forge_set_buffer(&forge_, reinterpret_cast<std::uint8_t*>(notify_), capacity);
    notifying_ = lv2_atom_forge_sequence_head(&forge_, &sequence_frame_, 0) != 0;
}

bool TessivarPlugin::room_for(std::size_t bytes) const {
    // Every notification is an event holding a patch:Set object with two properties.
    const std::size_t overhead = sizeof(LV2_Atom_Event) + sizeof(LV2_Atom_Object) + 2 * sizeof(LV2_Atom_Property) +
                                 sizeof(LV2_Atom_URID) + 8 + 8;
    return notifying_ && forge_.offset + overhead + bytes <= forge_.size;
}

void TessivarPlugin::begin_object(LV2_Atom_Forge_Frame& frame, LV2_URID otype, LV2_URID property) {
    lv2_atom_forge_frame_time(&forge_, 0);
    lv2_atom_forge_object(&forge_, &frame, 0, otype);
    lv2_atom_forge_key(&forge_, urids_.patch_property);
    lv2_atom_forge_urid(&forge_, property);
    lv2_atom_forge_key(&forge_, urids_.patch_value);
}

bool TessivarPlugin::emit_message(const char* text) {
    const auto length = static_cast<std::uint32_t>(std::strlen(text));
    if (!room_for(length + 1)) return false;
    LV2_Atom_Forge_Frame frame;
    begin_object(frame, urids_.tsv_Notify, urids_.tsv_message);
    lv2_atom_forge_string(&forge_, text, length);
    lv2_atom_forge_pop(&forge_, &frame);
    return true;
}

bool TessivarPlugin::emit_path(int channel) {
    const char* path = paths_[channel];
    const auto length = static_cast<std::uint32_t>(std::strlen(path));
    if (!room_for(length + 1)) return false;
    LV2_Atom_Forge_Frame frame;
    begin_object(frame, urids_.patch_Set, channel == 0 ? urids_.tsv_bitmapL : urids_.tsv_bitmapR);
    lv2_atom_forge_path(&forge_, path, length);
    lv2_atom_forge_pop(&forge_, &frame);
    return true;
}

bool TessivarPlugin::emit_values() {
    if (!room_for(sizeof(LV2_Atom_Vector_Body) + kParameterCount * sizeof(float))) return false;
    // Read here, after the render, rather than taken with the notice on the worker:
    // the component's parameters are what this cycle played (the ports' latest values
    // and any values handed over), whatever the effect held when the worker ran.
    float values[kParameterCount];
    component_.running_values(values);
    LV2_Atom_Forge_Frame frame;
    begin_object(frame, urids_.tsv_Notify, urids_.tsv_parameterValues);
    lv2_atom_forge_vector(&forge_, sizeof(float), urids_.atom_Float, kParameterCount, values);
    lv2_atom_forge_pop(&forge_, &frame);
    return true;
}

bool TessivarPlugin::emit_program(std::int32_t program) {
    if (!room_for(sizeof(LV2_Atom_Int))) return false;
    LV2_Atom_Forge_Frame frame;
    begin_object(frame, urids_.patch_Set, urids_.tsv_program);
    lv2_atom_forge_int(&forge_, program);
    lv2_atom_forge_pop(&forge_, &frame);
    return true;
}

bool TessivarPlugin::emit_names(const char (&names)[kProgramCount][kProgramNameCapacity]) {
    if (!room_for(kProgramCount * (sizeof(LV2_Atom) + kProgramNameCapacity + 8))) return false;
    LV2_Atom_Forge_Frame frame;
    LV2_Atom_Forge_Frame tuple;
    begin_object(frame, urids_.tsv_Notify, urids_.tsv_programNames);
    lv2_atom_forge_tuple(&forge_, &tuple);
    for (const auto& name : names)
        lv2_atom_forge_string(&forge_, name, static_cast<std::uint32_t>(strnlen(name, kProgramNameCapacity - 1)));
    lv2_atom_forge_pop(&forge_, &tuple);
    lv2_atom_forge_pop(&forge_, &frame);
    return true;
}

void TessivarPlugin::emit_results() {
    if (!notifying_) {
        result_count_ = 0;
        return;
    }
    int sent = 0;
    for (; sent < result_count_; ++sent) {
        const JobResult& r = results_[sent];
        if (!room_for(std::strlen(r.text) + 1)) break;
        if (r.text[0]) emit_message(r.text);
    }
    if (sent > 0) {
        std::memmove(&results_[0], &results_[sent], sizeof(JobResult) * (result_count_ - sent));
        result_count_ -= sent;
    }
    for (int channel = 0; channel < 2; ++channel) {
        if (path_changed_[channel] && emit_path(channel)) path_changed_[channel] = false;
    }
}

void TessivarPlugin::emit_pngs() {
    if (!notifying_) return;
    for (int channel = 0; channel < 2; ++channel) {
        std::size_t size = 0;
        const unsigned char* bytes = png_[channel].begin_read(size);
        if (!bytes) continue;
        if (!room_for(size)) {
            // Try again in the next cycle, unless this host's buffer can never hold it.
            const bool never = forge_.size < size + 256;
            if (never) {
                png_[channel].end_read();
                emit_message("The host's notification buffer is too small to show the bitmap.");
            } else {
                png_[channel].cancel_read();
            }
            continue;
        }
        LV2_Atom_Forge_Frame frame;
        begin_object(frame, urids_.tsv_Notify, channel == 0 ? urids_.tsv_bitmapPngL : urids_.tsv_bitmapPngR);
        lv2_atom_forge_atom(&forge_, static_cast<std::uint32_t>(size), urids_.atom_Chunk);
        lv2_atom_forge_write(&forge_, bytes, static_cast<std::uint32_t>(size));
        lv2_atom_forge_pop(&forge_, &frame);
        png_[channel].end_read();
    }
}

void TessivarPlugin::emit_monitor(std::uint32_t frames) {
    vx::EffectTessivar* const engine = component_.live_engine();
    // Frames count even when nothing can be sent, so the lease runs out.
    if (!monitor_.advance(frames) || !notifying_ || !engine) return;
    const std::size_t state = monitor_.fill_state(*engine);
    const std::size_t vector_head = sizeof(LV2_Atom_Vector);
    // Both messages or none (next cycle again): each with its object around it.
    if (!room_for(vector_head + state * sizeof(float) + 64 + vector_head + FilterMonitor::kMeterCount * sizeof(float)))
        return;
    const std::size_t meters = monitor_.fill_meters(*engine);
    LV2_Atom_Forge_Frame frame;
    begin_object(frame, urids_.tsv_Notify, urids_.tsv_filterState);
    lv2_atom_forge_vector(&forge_, sizeof(float), urids_.atom_Float, static_cast<std::uint32_t>(state), monitor_.state());
    lv2_atom_forge_pop(&forge_, &frame);
    begin_object(frame, urids_.tsv_Notify, urids_.tsv_meters);
    lv2_atom_forge_vector(&forge_, sizeof(float), urids_.atom_Float, static_cast<std::uint32_t>(meters), monitor_.meters());
    lv2_atom_forge_pop(&forge_, &frame);
    monitor_.sent();
}

void TessivarPlugin::emit_restore_notice() {
    if (!restore_notice_ready_.load(std::memory_order_acquire)) return;
    if (notifying_ && !emit_message(restore_notice_)) return;  // no room: next cycle
    restore_notice_ready_.store(false, std::memory_order_release);
}

// ---- worker -----------------------------------------------------------------------------------

LV2_Worker_Status TessivarPlugin::work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                                       std::uint32_t size, const void* data) {
    JobView job;
    if (!WorkerJob::decode(data, size, job)) {
        log_.error("ignored a malformed worker request");
        return LV2_WORKER_ERR_UNKNOWN;
    }
    if (job.header.kind == JobKind::WriteLog) {
        order_lines_scheduled_.store(false, std::memory_order_relaxed);
        write_order_lines();
        return LV2_WORKER_SUCCESS;
    }
    if (job.header.kind == JobKind::Log) {
        log_.warning(std::string(job.text).c_str());
        return LV2_WORKER_SUCCESS;
    }
    JobResult result;
    result.kind = job.header.kind;
    result.channel = job.header.channel;
    result.id = job.header.id;
    run_job(job, result);
    if (result.text[0]) {
        if (result.ok) log_.note(result.text);
        else log_.error(result.text);
    }
    return respond(handle, sizeof result, &result);
}

// Files are read before and written after the control lock (lv2/JobFiles.h), so that a
// path that blocks holds up this job only, never the state save or restore.
void TessivarPlugin::run_job(const JobView& job, JobResult& result) {
    const int channel = job.header.channel;
    const std::string text(job.text);
    std::string data;
    FactoryPresetJob factory;
    Outcome outcome = job.header.kind == JobKind::LoadFactoryPreset ? factory.read(bundle_dir_, job.header.code)
                                                                    : JobFiles::read_input(job, data);
    if (outcome.ok) {
        std::lock_guard<std::mutex> lock(control_mutex_);
        std::uint32_t changed = 0;
        switch (job.header.kind) {
            case JobKind::LoadBitmap:
                outcome = component_.install_bitmap(channel, data, text);
                changed = 1u << channel;
                break;
            case JobKind::BitmapOperation:
                outcome = component_.bitmap_operation(channel, job.header.code);
                changed = 1u << channel;
                break;
            case JobKind::SaveBitmap:
                outcome = component_.bitmap_png(channel, data);
                break;
            case JobKind::ExportBank:
                outcome = component_.export_text(data);
                break;
            case JobKind::ImportBank: {
                float values[kParameterCount];
                outcome = component_.import_text(data, text, values);
                changed = 3;
                // The import applies slot 0, which becomes the current program.
                if (outcome.ok) {
                    current_program_ = 0;
                    hand_over_values(values);
                    publish_notices(Notice::Values | Notice::Program | Notice::Names);
                }
                break;
            }
            case JobKind::SendBitmaps:
                outcome.ok = true;
                changed = channel == -1 ? 3u : channel == 0 || channel == 1 ? 1u << channel : 0u;
                if (job.header.code != 0) publish_notices(static_cast<std::uint32_t>(job.header.code));
                break;
            case JobKind::SelectProgram: {
                // The slot's values go to the component in run(), from where each
                // render takes them into the effect.
                float values[kParameterCount];
                outcome = component_.select_program(job.header.code, values);
                // Also a slot whose bitmap failed has its values applied.
                if (job.header.code >= 0 && job.header.code < static_cast<int>(kProgramCount)) {
                    current_program_ = job.header.code;
                    changed = 3;
                    hand_over_values(values);
                    publish_notices(Notice::Values | Notice::Program);
                }
                break;
            }
            case JobKind::RenameProgram:
                outcome = component_.rename_program(job.header.code, text);
                if (outcome.ok) publish_notices(static_cast<std::uint32_t>(Notice::Names));
                break;
            case JobKind::StoreProgram:
                outcome = component_.store_program(job.header.code);
                if (outcome.ok) {
                    current_program_ = job.header.code;
                    publish_notices(Notice::Program | Notice::Names);
                }
                break;
            case JobKind::LoadFactoryPreset: {
                // As a program selection, but from the factory bank; the program slots
                // and the current program stay.
                float values[kParameterCount];
                vx::EffectTessivar* const effect = component_.live_engine();
                outcome = effect ? factory.apply(*effect, values)
                                 : Outcome{false, "Cannot load a factory preset: the effect cannot be reached"};
                if (outcome.ok) {
                    changed = 3;
                    // The preset's values as read (its scan positions too, as a host's
                    // preset sets them), not as the effect holds them once a render has
                    // copied the component's parameters into it again.
                    hand_over_values(values);
                    publish_notices(static_cast<std::uint32_t>(Notice::Values));
                }
                break;
            }
            case JobKind::Log:
            case JobKind::WriteLog:
                return;
        }
        WorkerJob::set_text(result, outcome.message);
        if (changed && (outcome.ok || job.header.kind == JobKind::SelectProgram)) prepare_pngs(changed, &result);
    }
    const bool saves = job.header.kind == JobKind::SaveBitmap || job.header.kind == JobKind::ExportBank;
    if (outcome.ok && saves) outcome = JobFiles::write_output(job, data);
    result.ok = outcome.ok ? 1 : 0;
    if (!outcome.ok || !outcome.message.empty()) WorkerJob::set_text(result, outcome.message);
}

void TessivarPlugin::hand_over_values(const plugin::ValuesToApply& values) {
    if (!playing_.hand_over(values)) log_.warning("the audio thread did not take the new values; they are dropped");
}

void TessivarPlugin::hand_over_values(const float (&values)[kParameterCount]) {
    plugin::ValuesToApply given;
    std::memcpy(given.values, values, sizeof given.values);
    hand_over_values(given);
}

void TessivarPlugin::publish_notices(std::uint32_t notices) {
    for (int k = 0; k < kNoticeKinds; ++k)
        if (asks_for(notices, kNotices[k])) ++notices_asked_.asked[k];
    notices_asked_.program = current_program_;
    component_.program_names(notices_asked_.names);
    // A notice that cannot be handed over now is counted still: the next one sends it.
    if (!notices_.publish(notices_asked_)) log_.warning("the audio thread did not take the notifications; they wait");
}

void TessivarPlugin::prepare_pngs(std::uint32_t channels, JobResult* result) {
    for (int channel = 0; channel < 2; ++channel) {
        if (!(channels & (1u << channel))) continue;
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
        if (result && !result->text[0]) WorkerJob::set_text(*result, outcome.message);
    }
}

// ---- state ------------------------------------------------------------------------------------

LV2_State_Status TessivarPlugin::save(LV2_State_Store_Function store, LV2_State_Handle handle, std::uint32_t,
                                      const LV2_Feature* const*) {
    if (!urids_.mapped()) return LV2_STATE_ERR_NO_FEATURE;
    const std::uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    std::lock_guard<std::mutex> lock(control_mutex_);
    for (int channel = 0; channel < 2; ++channel) {
        std::string text;
        if (!component_.bitmap64(channel, text)) {
            log_.error((std::string("could not save ") + channel_name(channel)).c_str());
            continue;
        }
        store(handle, channel == 0 ? urids_.tsv_Bitmap64L : urids_.tsv_Bitmap64R, text.c_str(), text.size() + 1,
              urids_.atom_String, flags);
    }
    std::string bank;
    const Outcome outcome = component_.bank_text(bank);
    if (outcome.ok) {
        store(handle, urids_.tsv_bank, bank.c_str(), bank.size() + 1, urids_.atom_String, flags);
    } else {
        log_.error(outcome.message.c_str());
    }
    const std::int32_t program = current_program_;
    store(handle, urids_.tsv_program, &program, sizeof program, urids_.atom_Int, flags);
    // What could be saved is kept: a host drops the whole state on an error.
    return LV2_STATE_SUCCESS;
}

LV2_State_Status TessivarPlugin::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                         std::uint32_t, const LV2_Feature* const*) {
    if (!urids_.mapped()) return LV2_STATE_ERR_NO_FEATURE;
    std::lock_guard<std::mutex> lock(control_mutex_);
    std::string problems;
    auto note_problem = [&problems](const std::string& text) {
        if (!problems.empty()) problems += " ";
        problems += text;
    };
    // 1 found, 0 absent, -1 present but not a text.
    auto text_of = [&](LV2_URID key, std::string& out) {
        std::size_t size = 0;
        std::uint32_t type = 0;
        std::uint32_t value_flags = 0;
        const void* value = retrieve(handle, key, &size, &type, &value_flags);
        if (!value) return 0;
        const char* chars = static_cast<const char*>(value);
        if (type != urids_.atom_String || size == 0 || chars[size - 1] != 0) return -1;
        out.assign(chars, size - 1);
        return 1;
    };

    std::string text;
    // The host restores the control ports itself (before or after this call), and
    // they are what plays: the bank's slot 0 is not applied over them, but for the
    // scan positions, which the effect moves and which start where they were saved.
    // Nor are the values sent to the UI, which would write them to the ports: the
    // host tells it its ports' values.
    plugin::ValuesToApply values;
    values.port_set = plugin::ValuesToApply::From::Ports;
    values.effect_moved = plugin::ValuesToApply::From::Effect;
    std::uint32_t notices = 0;
    int found = text_of(urids_.tsv_bank, text);
    if (found == 1) {
        const Outcome outcome = component_.load_bank_text(text, values.values);
        if (!outcome.ok) {
            note_problem(outcome.message);
        } else {
            values.effect_moved = plugin::ValuesToApply::From::Given;
            notices = notices | Notice::Names;
        }
    } else if (found < 0) {
        note_problem("The saved programs are not readable; the programs were kept.");
    }
    {
        std::size_t size = 0;
        std::uint32_t type = 0;
        std::uint32_t value_flags = 0;
        const void* value = retrieve(handle, urids_.tsv_program, &size, &type, &value_flags);
        if (value) {
            std::int32_t program = -1;
            if (type == urids_.atom_Int && size == sizeof program) std::memcpy(&program, value, sizeof program);
            if (program >= 0 && program < static_cast<std::int32_t>(kProgramCount)) {
                current_program_ = program;
                notices = notices | Notice::Program;
            } else {
                note_problem("The saved program number is not a slot from 0 to 15; the current one was kept.");
            }
        }
    }
    for (int channel = 0; channel < 2; ++channel) {
        found = text_of(channel == 0 ? urids_.tsv_Bitmap64L : urids_.tsv_Bitmap64R, text);
        if (found == 1) {
            const Outcome outcome = component_.restore_bitmap64(channel, text);
            if (!outcome.ok) note_problem(outcome.message);
        } else if (found < 0) {
            note_problem(std::string("The saved ") + channel_name(channel) + " is not readable; it was kept.");
        }
    }
    prepare_pngs(3, nullptr);
    hand_over_values(values);
    if (notices) publish_notices(notices);
    if (!problems.empty()) {
        log_.error(problems.c_str());
        post_restore_notice(problems);
    }
    return LV2_STATE_SUCCESS;
}

void TessivarPlugin::write_order_lines() {
    usp::OrderChangeLog::instance().drain([this](std::string_view line) { log_.line(std::string(line).c_str()); });
}

void TessivarPlugin::post_restore_notice(const std::string& text) {
    if (restore_notice_ready_.load(std::memory_order_acquire)) return;  // the earlier one is still waiting
    std::memset(restore_notice_, 0, sizeof restore_notice_);
    std::memcpy(restore_notice_, text.data(), std::min(text.size(), sizeof restore_notice_ - 1));
    restore_notice_ready_.store(true, std::memory_order_release);
}

}  // namespace tsv::lv2
