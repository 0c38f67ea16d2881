/*
 * Plays the part of an LV2 host for the plug-in through lilv. The constructor finds the plug-in,
 * offers it the chosen features, connects its ports and activates it. Atoms from the send
 * functions wait in pending_events_ until the next cycle() places them in the control port, runs
 * the plug-in, hands over worker responses and gathers notifications. Worker jobs go out through
 * job_ring_ and come back through response_ring_, both guarded by worker_mutex_ when a thread does
 * the work; otherwise the jobs run at the end of cycle(). Port values of states and presets are
 * read from and written to controls_, which the control ports point to.
 */
#include "tests/support/LilvTestHost.h"

#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/resize-port/resize-port.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include "tests/support/AllocationCounter.h"

namespace tsv::test {
namespace {

constexpr const char* kPluginUri = "urn:vellacor:tessivar";
constexpr const char* kPrefix = "urn:vellacor:tessivar#";
constexpr std::size_t kRingCapacity = 1u << 20;
// In bytes; control_in_ holds the same amount as 8192 words of 64 bits, which keeps the sequence
// aligned to 8.
constexpr std::size_t kControlCapacity = 1u << 16;
// Words after the notification buffer that the plug-in must never write.
constexpr std::size_t kNotifyGuardWords = 64;
constexpr std::uint64_t kNotifyGuard = 0x5AFE5AFE5AFE5AFEull;

// Rounds up to the next multiple of 8, the alignment of atoms within a sequence: 13 gives 16, and
// 16 stays 16.
std::size_t padded(std::size_t n) { return (n + 7u) & ~std::size_t(7); }

// Appends a [u32 size][bytes] record; false when it does not fit.
bool ring_push(std::vector<std::uint8_t>& ring, std::size_t& used, std::uint32_t size, const void* data) {
    // A job of 10 bytes takes 4 + 16 = 20 bytes. Nothing wraps around: records are appended until
    // a reader takes them all and sets the used count back to 0, so a full buffer stays full until
    // then.
    const std::size_t need = sizeof(std::uint32_t) + padded(size);
    if (used + need > ring.size()) return false;
    std::memcpy(ring.data() + used, &size, sizeof size);
    std::memcpy(ring.data() + used + sizeof size, data, size);
    used += need;
    return true;
}

// Steps by the same padded length that ring_push() used; the two must change together. The
// callback gets a pointer into the buffer, so the buffer must not change during the walk.
template <typename F>
void ring_each(const std::uint8_t* ring, std::size_t used, F&& f) {
    std::size_t at = 0;
    while (at < used) {
        std::uint32_t size = 0;
        std::memcpy(&size, ring + at, sizeof size);
        f(size, ring + at + sizeof size);
        at += sizeof size + padded(size);
    }
}

}  // namespace

LilvTestHost::LilvTestHost(HostOptions options) : options_(options) {
    world_ = lilv_world_new();
    lilv_world_load_all(world_);
    LilvNode* uri = lilv_new_uri(world_, kPluginUri);
    plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri);
    lilv_node_free(uri);
    if (!plugin_) return;

    // Sized once, here, so that pushing a job or copying responses during a cycle needs no heap
    // and does not show up in the allocation count.
    job_ring_.resize(kRingCapacity);
    response_ring_.resize(kRingCapacity);
    delivering_.resize(kRingCapacity);
    work_copy_.resize(kRingCapacity);

    // The feature structures are members because the plug-in may keep the pointers for its whole
    // life, and features_ is passed again when a state is saved or restored.
    map_feature_ = {LV2_URID__map, urid_map_.map_feature()};
    unmap_feature_ = {LV2_URID__unmap, urid_map_.unmap_feature()};
    schedule_ = {this, &LilvTestHost::schedule_work};
    schedule_feature_ = {LV2_WORKER__schedule, &schedule_};
    log_ = {this, &LilvTestHost::log_printf, &LilvTestHost::log_vprintf};
    log_feature_ = {LV2_LOG__log, &log_};
    max_block_ = static_cast<std::int32_t>(options_.max_block);
    nominal_block_ = static_cast<std::int32_t>(options_.max_block);
    const LV2_URID atom_int = map(LV2_ATOM__Int);
    // An option holds a pointer to its value, so the block lengths are members too, not locals.
    // The entry with key 0 and a null value ends the list.
    option_list_ = {
        {LV2_OPTIONS_INSTANCE, 0, map(LV2_BUF_SIZE__maxBlockLength), sizeof(std::int32_t), atom_int, &max_block_},
        {LV2_OPTIONS_INSTANCE, 0, map(LV2_BUF_SIZE__nominalBlockLength), sizeof(std::int32_t), atom_int,
         &nominal_block_},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    options_feature_ = {LV2_OPTIONS__options, option_list_.data()};
    if (options_.null_uri_feature) features_.push_back(&null_uri_feature_);
    if (options_.provide_map) {
        features_.push_back(&map_feature_);
        features_.push_back(&unmap_feature_);
    }
    if (options_.provide_worker) features_.push_back(&schedule_feature_);
    if (options_.provide_log) features_.push_back(&log_feature_);
    if (options_.provide_options) features_.push_back(&options_feature_);
    // LV2 passes no length with the features: the null pointer is the end of the array.
    features_.push_back(nullptr);

    port_count_ = lilv_plugin_get_num_ports(plugin_);
    controls_.assign(port_count_, 0.0f);
    defaults_.assign(port_count_, 0.0f);
    std::vector<float> mins(port_count_), maxes(port_count_);
    lilv_plugin_get_port_ranges_float(plugin_, mins.data(), maxes.data(), defaults_.data());
    // lilv reports NaN for a port without a default. The control starts at 0 then, while defaults_
    // keeps the NaN, so the two can still be told apart.
    for (std::uint32_t i = 0; i < port_count_; ++i) controls_[i] = std::isnan(defaults_[i]) ? 0.0f : defaults_[i];

    notify_capacity_ = options_.notify_capacity;
    // A capacity of 0 means the size the plug-in asks for in its own description, or 8192 bytes if
    // it gives none. The notification port is taken to be the last one, so a port added after it
    // would break this lookup.
    if (notify_capacity_ == 0) {
        LilvNode* min_size = lilv_new_uri(world_, LV2_RESIZE_PORT__minimumSize);
        const LilvPort* notify = lilv_plugin_get_port_by_index(plugin_, port_count_ - 1);
        LilvNodes* sizes = lilv_port_get_value(plugin_, notify, min_size);
        notify_capacity_ = sizes ? static_cast<std::size_t>(lilv_node_as_int(lilv_nodes_get_first(sizes))) : 8192;
        lilv_nodes_free(sizes);
        lilv_node_free(min_size);
    }

    instance_ = lilv_plugin_instantiate(plugin_, options_.sample_rate, features_.data());
    if (!instance_) return;
    // Stays null for a plug-in without a worker interface; cycle() and do_pending_work() test it
    // before they deliver or run anything.
    worker_iface_ = static_cast<const LV2_Worker_Interface*>(
        lilv_instance_get_extension_data(instance_, LV2_WORKER__interface));

    audio_in_l_.assign(options_.max_block, 0.0f);
    audio_in_r_.assign(options_.max_block, 0.0f);
    audio_out_l_.assign(options_.max_block, 0.0f);
    audio_out_r_.assign(options_.max_block, 0.0f);
    control_in_.assign(kControlCapacity / 8, 0);
    // Counted in 64-bit words: a capacity of 8192 gives (8192 + 16) / 8 = 1026 words, the 16 bytes
    // being the sequence header, and then the 64 guard words.
    notify_out_.assign(padded(notify_capacity_ + sizeof(LV2_Atom_Sequence)) / 8 + kNotifyGuardWords, 0);
    std::fill(notify_out_.end() - kNotifyGuardWords, notify_out_.end(), kNotifyGuard);
    pending_events_.reserve(kControlCapacity);

    LilvNode* audio = lilv_new_uri(world_, LV2_CORE__AudioPort);
    LilvNode* atom_port = lilv_new_uri(world_, LV2_ATOM__AtomPort);
    LilvNode* input = lilv_new_uri(world_, LV2_CORE__InputPort);
    int audio_in = 0, audio_out = 0;
    for (std::uint32_t i = 0; i < port_count_; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin_, i);
        const bool is_input = lilv_port_is_a(plugin_, port, input);
        if (lilv_port_is_a(plugin_, port, audio)) {
            // The first two audio inputs land in slots 0 and 1, the first two outputs in 2 and 3,
            // each in port order. connect_audio() relies on this layout for left and right.
            if (is_input && audio_in < 2) audio_ports_[audio_in++] = i;
            if (!is_input && audio_out < 2) audio_ports_[2 + audio_out++] = i;
        } else if (lilv_port_is_a(plugin_, port, atom_port)) {
            lilv_instance_connect_port(instance_, i, is_input ? static_cast<void*>(control_in_.data())
                                                               : static_cast<void*>(notify_out_.data()));
        } else {
            // The plug-in keeps this address and reads or writes the value during run(), so
            // controls_ must not be resized once the ports are connected.
            lilv_instance_connect_port(instance_, i, &controls_[i]);
        }
    }
    lilv_node_free(input);
    lilv_node_free(atom_port);
    lilv_node_free(audio);
    connect_audio(audio_in_l_.data(), audio_in_r_.data(), audio_out_l_.data(), audio_out_r_.data());

    // The thread may only start once worker_iface_ and the rings are ready, since its loop works
    // with them.
    if (options_.threaded_worker) worker_thread_ = std::thread([this] { worker_loop(); });
    lilv_instance_activate(instance_);
}

// The worker is joined first, because it may still be inside the plug-in's work(). Then the
// instance goes, and the world last, because plugin_ belongs to it.
LilvTestHost::~LilvTestHost() {
    if (worker_thread_.joinable()) {
        {
            // Set under the mutex so that the worker cannot test stopping_, find it false and then
            // miss the notification before it starts to wait.
            std::lock_guard<std::mutex> lock(worker_mutex_);
            stopping_ = true;
        }
        worker_wake_.notify_all();
        worker_thread_.join();
    }
    if (instance_) {
        lilv_instance_deactivate(instance_);
        lilv_instance_free(instance_);
    }
    lilv_world_free(world_);
}

std::uint32_t LilvTestHost::port_index(const char* symbol) const {
    LilvNode* sym = lilv_new_string(world_, symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin_, sym);
    lilv_node_free(sym);
    // Throws so that a mistyped symbol stops the test at once instead of addressing some other
    // port.
    if (!port) throw std::invalid_argument(std::string("no port ") + symbol);
    return lilv_port_get_index(plugin_, port);
}

// ---- events -----------------------------------------------------------------

void LilvTestHost::queue_event(const void* atom, std::uint32_t size) {
    // The record is a 32-bit size and then the whole atom, header included, without the padding
    // the rings use. cycle() steps through the queue by exactly this length.
    const std::uint32_t n = size;
    const auto* bytes = static_cast<const std::uint8_t*>(atom);
    pending_events_.insert(pending_events_.end(), reinterpret_cast<const std::uint8_t*>(&n),
                           reinterpret_cast<const std::uint8_t*>(&n) + sizeof n);
    pending_events_.insert(pending_events_.end(), bytes, bytes + size);
}

void LilvTestHost::send_atom(const std::vector<std::uint8_t>& atom) {
    queue_event(atom.data(), static_cast<std::uint32_t>(atom.size()));
}

namespace {

struct ForgeBuffer {
    // 8192 words, that is 64 KiB, for one message. The words are 64 bits wide so that the atom at
    // the start is aligned to 8. The forge writes into this storage by address, which is why a
    // copy is forbidden.
    std::vector<std::uint64_t> storage = std::vector<std::uint64_t>(1u << 13);
    LV2_URID_Map* map;
    LV2_Atom_Forge forge{};
    explicit ForgeBuffer(LV2_URID_Map* urid_map) : map(urid_map) {
        lv2_atom_forge_init(&forge, map);
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<std::uint8_t*>(storage.data()), storage.size() * 8);
    }
    ForgeBuffer(const ForgeBuffer&) = delete;
    ForgeBuffer& operator=(const ForgeBuffer&) = delete;
    const LV2_Atom* atom() const { return reinterpret_cast<const LV2_Atom*>(storage.data()); }
    // The size field of an atom leaves out its own header of 8 bytes, but queue_event() needs the
    // whole: an int atom with a body of 4 gives 12.
    std::uint32_t size() const { return static_cast<std::uint32_t>(sizeof(LV2_Atom) + atom()->size); }
    LV2_URID urid(const char* uri) const { return map->map(map->handle, uri); }

    // A patch:Set of the property, its value forged by write_value.
    template <class WriteValue>
    void patch_set(const char* property, WriteValue write_value) {
        // Each key in an object is followed by exactly one value, so write_value must forge one
        // atom, no more and no less. The pop closes the object; every frame opened in between must
        // be closed by then.
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object(&forge, &frame, 0, urid(LV2_PATCH__Set));
        lv2_atom_forge_key(&forge, urid(LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, urid(property));
        lv2_atom_forge_key(&forge, urid(LV2_PATCH__value));
        write_value();
        lv2_atom_forge_pop(&forge, &frame);
    }

    // A patch:Set of the property whose value is a tuple, its items forged by write_items.
    template <class WriteItems>
    void patch_set_tuple(const char* property, WriteItems write_items) {
        // The tuple is opened and closed within the value of the object, so the frames end in the
        // reverse of the order in which they began.
        patch_set(property, [&] {
            LV2_Atom_Forge_Frame tuple;
            lv2_atom_forge_tuple(&forge, &tuple);
            write_items();
            lv2_atom_forge_pop(&forge, &tuple);
        });
    }

    // A patch:Get of the property, or of every property for nullptr.
    void patch_get(const char* property) {
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object(&forge, &frame, 0, urid(LV2_PATCH__Get));
        if (property) {
            lv2_atom_forge_key(&forge, urid(LV2_PATCH__property));
            lv2_atom_forge_urid(&forge, urid(property));
        }
        lv2_atom_forge_pop(&forge, &frame);
    }
};

std::string tessivar_property(const char* name) { return std::string(kPrefix) + name; }

}  // namespace

void LilvTestHost::send_time_position(double bpm, double speed, std::int64_t bar, float bar_beat, int beat_unit,
                                      float beats_per_bar) {
    // Numbers go out as floats here, except for the bar as a long and the beat unit as an int; the
    // position is a bar and a beat within it.
    ForgeBuffer f(urid_map_.map_feature());
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_object(&f.forge, &frame, 0, map(LV2_TIME__Position));
    lv2_atom_forge_key(&f.forge, map(LV2_TIME__speed));
    lv2_atom_forge_float(&f.forge, static_cast<float>(speed));
    lv2_atom_forge_key(&f.forge, map(LV2_TIME__beatsPerMinute));
    lv2_atom_forge_float(&f.forge, static_cast<float>(bpm));
    lv2_atom_forge_key(&f.forge, map(LV2_TIME__bar));
    lv2_atom_forge_long(&f.forge, bar);
    lv2_atom_forge_key(&f.forge, map(LV2_TIME__barBeat));
    lv2_atom_forge_float(&f.forge, bar_beat);
    lv2_atom_forge_key(&f.forge, map(LV2_TIME__beatUnit));
    lv2_atom_forge_int(&f.forge, beat_unit);
    lv2_atom_forge_key(&f.forge, map(LV2_TIME__beatsPerBar));
    lv2_atom_forge_float(&f.forge, beats_per_bar);
    lv2_atom_forge_pop(&f.forge, &frame);
    queue_event(f.atom(), f.size());
}

void LilvTestHost::send_transport(double bpm, double speed, double beat) {
    // Every number is a double here, unlike in send_time_position(), and the position is a single
    // beat count without bar or metre. A plug-in has to look at the type of each value to read
    // both messages.
    ForgeBuffer f(urid_map_.map_feature());
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_object(&f.forge, &frame, 0, map(LV2_TIME__Position));
    lv2_atom_forge_key(&f.forge, map(LV2_TIME__speed));
    lv2_atom_forge_double(&f.forge, speed);
    lv2_atom_forge_key(&f.forge, map(LV2_TIME__beatsPerMinute));
    lv2_atom_forge_double(&f.forge, bpm);
    lv2_atom_forge_key(&f.forge, map(LV2_TIME__beat));
    lv2_atom_forge_double(&f.forge, beat);
    lv2_atom_forge_pop(&f.forge, &frame);
    queue_event(f.atom(), f.size());
}

void LilvTestHost::send_set_path(const std::string& property_uri, const std::string& path) {
    ForgeBuffer f(urid_map_.map_feature());
    f.patch_set(property_uri.c_str(), [&] {
        // The length excludes the closing null, which the forge adds: a path of 3 characters makes
        // an atom body of 4 bytes.
        lv2_atom_forge_path(&f.forge, path.c_str(), static_cast<std::uint32_t>(path.size()));
    });
    queue_event(f.atom(), f.size());
}

void LilvTestHost::send_set_int(const std::string& property_uri, std::int32_t value) {
    ForgeBuffer f(urid_map_.map_feature());
    f.patch_set(property_uri.c_str(), [&] { lv2_atom_forge_int(&f.forge, value); });
    queue_event(f.atom(), f.size());
}

void LilvTestHost::send_program_rename(std::int32_t slot, const std::string& name) {
    ForgeBuffer f(urid_map_.map_feature());
    // The items have no keys, so their order is the only thing that tells them apart: the slot
    // first, then the name.
    f.patch_set_tuple(tessivar_property("programRename").c_str(), [&] {
        lv2_atom_forge_int(&f.forge, slot);
        lv2_atom_forge_string(&f.forge, name.c_str(), static_cast<std::uint32_t>(name.size()));
    });
    queue_event(f.atom(), f.size());
}

void LilvTestHost::send_get_property(const std::string& property_uri) {
    ForgeBuffer f(urid_map_.map_feature());
    f.patch_get(property_uri.c_str());
    queue_event(f.atom(), f.size());
}

void LilvTestHost::send_bitmap_operation(int channel, int code) {
    ForgeBuffer f(urid_map_.map_feature());
    f.patch_set_tuple(tessivar_property("bitmapOperation").c_str(), [&] {
        lv2_atom_forge_int(&f.forge, channel);
        lv2_atom_forge_int(&f.forge, code);
    });
    queue_event(f.atom(), f.size());
}

void LilvTestHost::send_bitmap_save(int channel, const std::string& path) {
    ForgeBuffer f(urid_map_.map_feature());
    f.patch_set_tuple(tessivar_property("bitmapSave").c_str(), [&] {
        lv2_atom_forge_int(&f.forge, channel);
        lv2_atom_forge_path(&f.forge, path.c_str(), static_cast<std::uint32_t>(path.size()));
    });
    queue_event(f.atom(), f.size());
}

void LilvTestHost::send_get() {
    ForgeBuffer f(urid_map_.map_feature());
    f.patch_get(nullptr);
    queue_event(f.atom(), f.size());
}

// ---- running ------------------------------------------------------------------

void LilvTestHost::run(const float* in_l, const float* in_r, float* out_l, float* out_r, std::uint32_t frames) {
    // A longer block would run past the host's own buffers and break the maximum block length
    // announced in the options. Since the samples are copied in and out, both inputs may be the
    // same array, and an output may be an input as well.
    if (frames > options_.max_block) throw std::invalid_argument("block longer than the host's maximum");
    std::memcpy(audio_in_l_.data(), in_l, frames * sizeof(float));
    std::memcpy(audio_in_r_.data(), in_r, frames * sizeof(float));
    cycle(frames);
    std::memcpy(out_l, audio_out_l_.data(), frames * sizeof(float));
    std::memcpy(out_r, audio_out_r_.data(), frames * sizeof(float));
}

void LilvTestHost::run_on(float* in_l, float* in_r, float* out_l, float* out_r, std::uint32_t frames) {
    // The plug-in works directly on the caller's buffers, so overlapping or shared ones reach it
    // as they are. Afterwards the host's own buffers are connected again, because the plug-in
    // would otherwise keep pointers the caller may free, and run() would copy to buffers nobody
    // reads.
    connect_audio(in_l, in_r, out_l, out_r);
    cycle(frames);
    connect_audio(audio_in_l_.data(), audio_in_r_.data(), audio_out_l_.data(), audio_out_r_.data());
}

void LilvTestHost::connect_audio(const float* in_l, const float* in_r, float* out_l, float* out_r) {
    lilv_instance_connect_port(instance_, audio_ports_[0], const_cast<float*>(in_l));
    lilv_instance_connect_port(instance_, audio_ports_[1], const_cast<float*>(in_r));
    lilv_instance_connect_port(instance_, audio_ports_[2], out_l);
    lilv_instance_connect_port(instance_, audio_ports_[3], out_r);
}

void LilvTestHost::cycle(std::uint32_t frames) {
    // The control sequence: every queued event at frame 0.
    auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(control_in_.data());
    seq->atom.type = map(LV2_ATOM__Sequence);
    // An empty sequence already counts the 8 bytes of its body header. The next event starts at 8
    // + size, so the first lies at byte 16.
    seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
    seq->body.unit = 0;
    seq->body.pad = 0;
    std::size_t at = 0;
    while (at < pending_events_.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, pending_events_.data() + at, sizeof size);
        auto* ev = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<std::uint8_t*>(seq) + sizeof(LV2_Atom) +
                                                     seq->atom.size);
        // An event that does not fit ends the loop, and the clear() below drops it together with
        // those behind it.
        if (seq->atom.size + sizeof(LV2_Atom) + sizeof(LV2_Atom_Event) + padded(size) > kControlCapacity) break;
        ev->time.frames = 0;
        std::memcpy(&ev->body, pending_events_.data() + at + sizeof size, size);
        // An int atom is 12 bytes in the queue, of which 4 are its body: the event takes 16 + 8 =
        // 24 bytes and the next one starts at byte 40. The padding belongs to the sequence size,
        // or the reader would lose its place.
        seq->atom.size += static_cast<std::uint32_t>(sizeof(LV2_Atom_Event) + padded(size - sizeof(LV2_Atom)));
        at += sizeof size + size;
    }
    pending_events_.clear();

    auto* notify = reinterpret_cast<LV2_Atom_Sequence*>(notify_out_.data());
    // For an output, LV2 has the host announce the room as a chunk, which the plug-in replaces
    // with a sequence. It has to be set before every run, because the last run left its own type
    // and size there.
    notify->atom.type = map(LV2_ATOM__Chunk);
    notify->atom.size = static_cast<std::uint32_t>(notify_capacity_);

    // Brackets a call into the plug-in's audio-thread functions for the probe.
    const auto in_plugin = [this](auto&& call) {
        if (probe_) probe_->enter_plugin();
        call();
        if (probe_) probe_->leave_plugin();
    };
    {
        // The scope takes in run(), the responses and end_run(), but ends before
        // collect_notifications(), which allocates for the host. Counting covers every thread, so
        // with a threaded worker an allocation made in work() at the same moment is included.
        AllocationCounter counter;
        in_plugin([&] { lilv_instance_run(instance_, frames); });
        if (worker_iface_) {
            std::size_t used = 0;
            {
                // The lock is held only for the copy. The responses are then delivered from
                // delivering_, so the worker can push new ones while the plug-in handles these.
                std::unique_lock<std::mutex> lock(worker_mutex_, std::defer_lock);
                if (options_.threaded_worker) lock.lock();
                used = response_ring_used_;
                std::memcpy(delivering_.data(), response_ring_.data(), used);
                response_ring_used_ = 0;
            }
            ring_each(delivering_.data(), used, [&](std::uint32_t size, const std::uint8_t* data) {
                in_plugin([&] { worker_iface_->work_response(lilv_instance_get_handle(instance_), size, data); });
            });
            // Optional in the interface. It comes after the last response of the cycle, and is
            // called even when there was none.
            if (worker_iface_->end_run) in_plugin([&] { worker_iface_->end_run(lilv_instance_get_handle(instance_)); });
        }
        last_run_allocations_ = counter.count();
    }
    // The guard words are written once, in the constructor, so damage stays visible in later
    // cycles too.
    for (auto it = notify_out_.end() - kNotifyGuardWords; it != notify_out_.end(); ++it)
        if (*it != kNotifyGuard) notify_overrun_ = true;
    collect_notifications();
    if (!options_.threaded_worker) do_pending_work();
}

void LilvTestHost::run_silence(std::uint32_t frames) {
    std::vector<float> in(frames, 0.0f), out_l(frames), out_r(frames);
    run(in.data(), in.data(), out_l.data(), out_r.data(), frames);
}

void LilvTestHost::reset() {
    // The same instance goes on: its ports stay connected, and events or jobs still queued in the
    // host are kept.
    lilv_instance_deactivate(instance_);
    lilv_instance_activate(instance_);
}

bool LilvTestHost::work_pending() {
    std::lock_guard<std::mutex> lock(worker_mutex_);
    // The third test covers the time in which a job has left the ring but has not answered yet;
    // without it the host would look idle in the middle of a job.
    return job_ring_used_ > 0 || response_ring_used_ > 0 || jobs_in_work_.load() > 0;
}

void LilvTestHost::settle(std::uint32_t frames) {
    if (!options_.threaded_worker) {
        // In-line worker: a job runs after the cycle that scheduled it, its response
        // reaches the plug-in after the next one and is reported in the one after.
        // A fixed count keeps the renders of two hosts comparable frame for frame.
        for (int i = 0; i < 6; ++i) run_silence(frames);
        return;
    }
    // Gives up without an error after 2000 rounds, at least 2 seconds of waiting, so a job that
    // hangs cannot hang the test here.
    for (int i = 0; i < 2000; ++i) {
        run_silence(frames);
        if (!work_pending()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A response is handed over after run() in its cycle, so what the plug-in reports about it can
    // only appear in a later one.
    run_silence(frames);
    run_silence(frames);
}

// ---- worker ---------------------------------------------------------------------

LV2_Worker_Status LilvTestHost::schedule_work(LV2_Worker_Schedule_Handle h, std::uint32_t size, const void* data) {
    auto* self = static_cast<LilvTestHost*>(h);
    // The host's own code, called from the plug-in's run().
    if (self->probe_) self->probe_->leave_plugin();
    // A destructor does this so that both returns below are covered. The lock sits in an inner
    // block and is released before the probe counts the thread as inside the plug-in again.
    struct BackIntoPlugin {
        AudioThreadProbe* probe;
        ~BackIntoPlugin() {
            if (probe) probe->enter_plugin();
        }
    } back{self->probe_};
    bool pushed = false;
    {
        std::unique_lock<std::mutex> lock(self->worker_mutex_, std::defer_lock);
        if (self->options_.threaded_worker) lock.lock();
        pushed = ring_push(self->job_ring_, self->job_ring_used_, size, data);
        if (pushed) ++self->jobs_scheduled_;
    }
    // A full ring is reported to the plug-in at once; waiting for room would block the audio
    // thread.
    if (!pushed) return LV2_WORKER_ERR_NO_SPACE;
    if (self->options_.threaded_worker) self->worker_wake_.notify_one();
    return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status LilvTestHost::respond(LV2_Worker_Respond_Handle h, std::uint32_t size, const void* data) {
    auto* self = static_cast<LilvTestHost*>(h);
    // Called from within work(), on whichever thread runs it. The mutex is not recursive, so
    // do_pending_work() must not hold it during that call.
    std::lock_guard<std::mutex> lock(self->worker_mutex_);
    return ring_push(self->response_ring_, self->response_ring_used_, size, data) ? LV2_WORKER_SUCCESS
                                                                                  : LV2_WORKER_ERR_NO_SPACE;
}

void LilvTestHost::do_pending_work() {
    if (!worker_iface_) return;
    std::size_t used = 0;
    {
        // Takes all queued jobs in one go and lets go of the mutex before work() starts: respond()
        // needs it, and so does a run() that schedules the next job meanwhile.
        std::lock_guard<std::mutex> lock(worker_mutex_);
        used = job_ring_used_;
        std::memcpy(work_copy_.data(), job_ring_.data(), used);
        job_ring_used_ = 0;
        // Marks the whole batch, not a number of jobs. It is set under the same lock that empties
        // the ring, so work_pending() cannot see the jobs gone from one place and not yet in the
        // other.
        jobs_in_work_ = used > 0 ? 1 : 0;
    }
    ring_each(work_copy_.data(), used, [this](std::uint32_t size, const std::uint8_t* data) {
        worker_iface_->work(lilv_instance_get_handle(instance_), &LilvTestHost::respond, this, size, data);
    });
    jobs_in_work_ = 0;
}

void LilvTestHost::worker_loop() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(worker_mutex_);
            // The condition is tested before waiting as well, so a job pushed while the worker was
            // busy is found without a new notification.
            worker_wake_.wait(lock, [this] { return stopping_ || job_ring_used_ > 0; });
            // Jobs still in the ring at this point are dropped, not finished.
            if (stopping_) return;
        }
        do_pending_work();
    }
}

// ---- notifications and log ----------------------------------------------------

void LilvTestHost::collect_notifications() {
    const auto* seq = reinterpret_cast<const LV2_Atom_Sequence*>(notify_out_.data());
    // Still a chunk if the plug-in wrote no sequence in this cycle: there is nothing to read then.
    if (seq->atom.type != map(LV2_ATOM__Sequence)) return;
    const LV2_URID object = map(LV2_ATOM__Object);
    LV2_ATOM_SEQUENCE_FOREACH(seq, ev) {
        if (ev->body.type != object) continue;
        const auto* obj = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
        Notification n;
        n.type = urid_map_.unmap(obj->body.otype) ? urid_map_.unmap(obj->body.otype) : "";
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        // The list of keys ends with 0. A key the object lacks leaves its pointer null, which the
        // tests below rely on.
        lv2_atom_object_get(obj, map(LV2_PATCH__property), &property, map(LV2_PATCH__value), &value, 0);
        // The body is read as a URID only after the type has been checked; otherwise n.property
        // stays empty.
        if (property && property->type == map(LV2_ATOM__URID)) {
            const char* p = urid_map_.unmap(reinterpret_cast<const LV2_Atom_URID*>(property)->body);
            n.property = p ? p : "";
        }
        if (value) {
            const char* t = urid_map_.unmap(value->type);
            n.value_type = t ? t : "";
            const auto* body = static_cast<const std::uint8_t*>(LV2_ATOM_BODY_CONST(value));
            // The bytes are copied because the value lies in notify_out_, which the next cycle
            // overwrites.
            n.value.assign(body, body + value->size);
        }
        notifications_.push_back(std::move(n));
    }
}

std::vector<std::string> LilvTestHost::messages() const {
    std::vector<std::string> out;
    for (const auto& n : notifications_)
        if (n.property == std::string(kPrefix) + "message") out.push_back(n.text());
    return out;
}

std::vector<std::uint8_t> LilvTestHost::last_png(int channel) const {
    const std::string property = std::string(kPrefix) + (channel == 0 ? "bitmapPngL" : "bitmapPngR");
    // Searched from the back, so the newest image wins; the result is empty if none has arrived.
    // Channel 0 is the left one, and any other number means the right.
    for (auto it = notifications_.rbegin(); it != notifications_.rend(); ++it)
        if (it->property == property) return it->value;
    return {};
}

int LilvTestHost::log_printf(LV2_Log_Handle h, LV2_URID type, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int n = log_vprintf(h, type, fmt, ap);
    va_end(ap);
    return n;
}

int LilvTestHost::log_vprintf(LV2_Log_Handle h, LV2_URID type, const char* fmt, va_list ap) {
    auto* self = static_cast<LilvTestHost*>(h);
    char line[2048];
    // A line is cut at 2047 characters, yet n is the full length, as printf would return it.
    const int n = std::vsnprintf(line, sizeof line, fmt, ap);
    const char* kind = self->urid_map_.unmap(type);
    // The plug-in may log from the audio thread and the worker at once. Storing the line can
    // allocate, so one logged during run() can raise last_run_allocations_.
    std::lock_guard<std::mutex> lock(self->log_mutex_);
    self->log_lines_.push_back(std::string(kind ? kind : "?") + " " + line);
    return n;
}

std::vector<std::string> LilvTestHost::log_lines() const {
    // Returns a copy made under the lock, since another thread may add a line while the test looks
    // at the result.
    std::lock_guard<std::mutex> lock(log_mutex_);
    return log_lines_;
}

void LilvTestHost::clear_log() {
    std::lock_guard<std::mutex> lock(log_mutex_);
    log_lines_.clear();
}

// ---- state ----------------------------------------------------------------------

const void* LilvTestHost::get_port_value(const char* symbol, void* user, std::uint32_t* size, std::uint32_t* type) {
    auto* self = static_cast<LilvTestHost*>(user);
    const std::uint32_t index = self->port_index(symbol);
    *size = sizeof(float);
    *type = self->map(LV2_ATOM__Float);
    // lilv reads the value after this function has returned, so the pointer leads to the lasting
    // control, not to a local.
    return &self->controls_[index];
}

void LilvTestHost::set_port_value(const char* symbol, void* user, const void* value, std::uint32_t size,
                                  std::uint32_t type) {
    auto* self = static_cast<LilvTestHost*>(user);
    // A value of another type or size is ignored and the control keeps what it had. An accepted
    // one reaches the plug-in at its next run, through the connected port.
    if (size != sizeof(float) || type != self->map(LV2_ATOM__Float)) return;
    std::memcpy(&self->controls_[self->port_index(symbol)], value, sizeof(float));
}

std::string LilvTestHost::save_state_string(const std::string& dir) {
    // One directory serves all of lilv's file locations. The port values come from controls_ by
    // way of get_port_value(), and the rest from the plug-in's own save function. The result is
    // empty if no state could be made.
    LilvState* state = lilv_state_new_from_instance(plugin_, instance_, urid_map_.map_feature(), dir.c_str(),
                                                    dir.c_str(), dir.c_str(), dir.c_str(),
                                                    &LilvTestHost::get_port_value, this,
                                                    LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features_.data());
    if (!state) return {};
    char* text = lilv_state_to_string(world_, urid_map_.map_feature(), urid_map_.unmap_feature(), state,
                                      "urn:tessivar:test-state", nullptr);
    std::string out = text ? text : "";
    lilv_free(text);
    lilv_state_free(state);
    return out;
}

bool LilvTestHost::restore_state_string(const std::string& text, bool with_ports) {
    LilvState* state = lilv_state_new_from_string(world_, urid_map_.map_feature(), text.c_str());
    if (!state) return false;
    // Without a setter lilv restores only the plug-in's own state, and the controls stay as they
    // are.
    lilv_state_restore(state, instance_, with_ports ? &LilvTestHost::set_port_value : nullptr, this, 0,
                       features_.data());
    lilv_state_free(state);
    return true;
}

std::vector<LilvTestHost::Preset> LilvTestHost::presets() {
    std::vector<Preset> out;
    LilvNode* preset_class = lilv_new_uri(world_, LV2_PRESETS__Preset);
    LilvNode* label = lilv_new_uri(world_, LILV_NS_RDFS "label");
    LilvNodes* related = lilv_plugin_get_related(plugin_, preset_class);
    LILV_FOREACH (nodes, i, related) {
        const LilvNode* preset = lilv_nodes_get(related, i);
        // lilv reads a preset's own file only on request, and the label may be in there, so this
        // has to come before the search.
        lilv_world_load_resource(world_, preset);
        LilvNodes* labels = lilv_world_find_nodes(world_, preset, label, nullptr);
        out.push_back({lilv_node_as_uri(preset),
                       labels ? lilv_node_as_string(lilv_nodes_get_first(labels)) : ""});
        lilv_nodes_free(labels);
    }
    lilv_nodes_free(related);
    lilv_node_free(label);
    lilv_node_free(preset_class);
    return out;
}

bool LilvTestHost::load_preset(const std::string& uri) {
    LilvNode* preset = lilv_new_uri(world_, uri.c_str());
    // The state is built from data already in the world, so the preset's file has to be loaded
    // first. This way a preset can be loaded without a call to presets() before it.
    lilv_world_load_resource(world_, preset);
    LilvState* state = lilv_state_new_from_world(world_, urid_map_.map_feature(), preset);
    lilv_node_free(preset);
    if (!state) return false;
    lilv_state_restore(state, instance_, &LilvTestHost::set_port_value, this, 0, features_.data());
    lilv_state_free(state);
    return true;
}

const LV2_State_Interface* LilvTestHost::state_interface() const {
    // Null if the plug-in has no state interface.
    return static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance_, LV2_STATE__interface));
}

LV2_Handle LilvTestHost::handle() const { return lilv_instance_get_handle(instance_); }

}  // namespace tsv::test
