#pragma once
// A small LV2 host on lilv for the plug-in's tests: instantiates one plug-in from
// LV2_PATH, connects every port, offers urid, worker (in-line or on a thread), log,
// options and state, sends atom messages and collects the notifications.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include "tests/support/UridMap.h"

namespace tsv::test {

struct HostOptions {
    double sample_rate = 48000.0;
    std::uint32_t max_block = 4096;
    bool provide_map = true;
    bool provide_worker = true;
    bool provide_log = true;
    bool provide_options = true;
    bool threaded_worker = false;
    std::size_t notify_capacity = 0;  // 0: the port's rsz:minimumSize
    bool null_uri_feature = false;    // a feature with a null URI first in the list, as some hosts pass
};

// One object the plug-in wrote to its notification port.
struct Notification {
    std::string type;      // object type URI (patch:Set ...)
    std::string property;  // patch:property URI, if any
    std::string value_type;
    std::vector<std::uint8_t> value;  // body of the patch:value atom
    std::string text() const { return std::string(value.begin(), value.end()).c_str(); }
};

// Told when the host enters and leaves the plug-in's audio-thread functions (run,
// work_response, end_run), and when the plug-in calls back into the host from inside
// them (schedule_work): leave_plugin before that callback, enter_plugin after it.
class AudioThreadProbe {
public:
    virtual ~AudioThreadProbe() = default;
    virtual void enter_plugin() = 0;
    virtual void leave_plugin() = 0;
};

class LilvTestHost {
public:
    explicit LilvTestHost(HostOptions options = {});
    ~LilvTestHost();
    LilvTestHost(const LilvTestHost&) = delete;
    LilvTestHost& operator=(const LilvTestHost&) = delete;

    bool ok() const { return instance_ != nullptr; }
    const LilvPlugin* plugin() const { return plugin_; }
    LilvInstance* instance() const { return instance_; }
    UridMap& urids() { return urid_map_; }
    LV2_URID map(const char* uri) { return urid_map_.map(uri); }

    std::uint32_t port_index(const char* symbol) const;
    float& control(std::uint32_t index) { return controls_[index]; }
    void set_control(const char* symbol, float value) { controls_[port_index(symbol)] = value; }
    float default_of(std::uint32_t index) const { return defaults_[index]; }

    // Queue an event for the next run (frame 0).
    void send_time_position(double bpm, double speed, std::int64_t bar, float bar_beat, int beat_unit = 4,
                            float beats_per_bar = 4.0f);
    // A time:Position with double fields, as a host may send any value: bpm, speed
    // and the position in beats.
    void send_transport(double bpm, double speed, double beat);
    void send_set_path(const std::string& property_uri, const std::string& path);
    void send_bitmap_operation(int channel, int code);
    void send_bitmap_save(int channel, const std::string& path);
    void send_get();
    void send_set_int(const std::string& property_uri, std::int32_t value);
    // patch:Set tsv:programRename [slot, name].
    void send_program_rename(std::int32_t slot, const std::string& name);
    void send_get_property(const std::string& property_uri);
    void send_atom(const std::vector<std::uint8_t>& atom);  // a complete atom (header + body)

    // One cycle: copies the inputs in, runs, hands worker responses back, calls
    // end_run, collects notifications and (in-line worker) does the scheduled work.
    void run(const float* in_l, const float* in_r, float* out_l, float* out_r, std::uint32_t frames);
    void run_silence(std::uint32_t frames);
    // The same cycle on the caller's own audio buffers, connected for this cycle only,
    // as hosts do that process in place (in and out the same buffers) or hand over a
    // part of a larger buffer. frames may exceed the host's announced maximum.
    void run_on(float* in_l, float* in_r, float* out_l, float* out_r, std::uint32_t frames);
    // True once a run wrote past the capacity the host gave the notification port.
    bool notify_overrun() const { return notify_overrun_; }
    // deactivate() and activate(): the effect comes to rest.
    void reset();
    // Runs silent cycles until no work is pending and the plug-in had a chance to
    // report the results.
    void settle(std::uint32_t frames = 64);

    // The probe stays the caller's; null removes it.
    void set_audio_thread_probe(AudioThreadProbe* probe) { probe_ = probe; }

    // Heap allocations made inside the plug-in calls of the last run().
    std::size_t last_run_allocations() const { return last_run_allocations_; }

    const std::vector<Notification>& notifications() const { return notifications_; }
    void clear_notifications() { notifications_.clear(); }
    std::vector<std::string> messages() const;                 // tsv:message texts
    std::vector<std::uint8_t> last_png(int channel) const;     // tsv:bitmapPng*
    std::vector<std::string> log_lines() const;
    void clear_log();

    // The plug-in's presets as lilv finds them (URI and label), and one of them applied
    // as a host applies it from its preset menu: state first, then the port values.
    struct Preset {
        std::string uri;
        std::string label;
    };
    std::vector<Preset> presets();
    bool load_preset(const std::string& uri);

    // State through lilv (as a host saves it into a session) ...
    std::string save_state_string(const std::string& dir);
    // with_ports false: the plug-in's state only; the caller sets the port values,
    // as hosts do that restore the ports apart from the state.
    bool restore_state_string(const std::string& text, bool with_ports = true);
    // ... and through the plug-in's interface with a host-made retrieve function.
    const LV2_State_Interface* state_interface() const;
    LV2_Handle handle() const;

    std::size_t jobs_scheduled() const { return jobs_scheduled_; }

private:
    static LV2_Worker_Status schedule_work(LV2_Worker_Schedule_Handle h, std::uint32_t size, const void* data);
    static LV2_Worker_Status respond(LV2_Worker_Respond_Handle h, std::uint32_t size, const void* data);
    static int log_printf(LV2_Log_Handle h, LV2_URID type, const char* fmt, ...);
    static int log_vprintf(LV2_Log_Handle h, LV2_URID type, const char* fmt, va_list ap);
    static const void* get_port_value(const char* symbol, void* user, std::uint32_t* size, std::uint32_t* type);
    static void set_port_value(const char* symbol, void* user, const void* value, std::uint32_t size,
                               std::uint32_t type);

    void cycle(std::uint32_t frames);
    void connect_audio(const float* in_l, const float* in_r, float* out_l, float* out_r);
    void queue_event(const void* atom, std::uint32_t size);
    void do_pending_work();
    void worker_loop();
    void collect_notifications();
    bool work_pending();

    HostOptions options_;
    UridMap urid_map_;
    LilvWorld* world_ = nullptr;
    const LilvPlugin* plugin_ = nullptr;
    LilvInstance* instance_ = nullptr;
    const LV2_Worker_Interface* worker_iface_ = nullptr;

    LV2_Worker_Schedule schedule_{};
    LV2_Log_Log log_{};
    std::int32_t max_block_ = 0;
    std::int32_t nominal_block_ = 0;
    std::vector<LV2_Options_Option> option_list_;
    LV2_Feature map_feature_{};
    LV2_Feature unmap_feature_{};
    LV2_Feature schedule_feature_{};
    LV2_Feature log_feature_{};
    LV2_Feature options_feature_{};
    LV2_Feature null_uri_feature_{nullptr, nullptr};
    std::vector<const LV2_Feature*> features_;

    std::uint32_t port_count_ = 0;
    std::vector<float> controls_;
    std::vector<float> defaults_;
    std::vector<float> audio_in_l_, audio_in_r_, audio_out_l_, audio_out_r_;
    std::vector<std::uint64_t> control_in_;  // atom sequence buffers, 8-byte aligned
    std::vector<std::uint64_t> notify_out_;  // the sequence, then guard words
    std::size_t notify_capacity_ = 0;
    bool notify_overrun_ = false;
    std::uint32_t audio_ports_[4] = {};  // in L, in R, out L, out R
    std::vector<std::uint8_t> pending_events_;  // [u32 size][atom] ...

    // Worker: jobs and responses as [u32 size][bytes] records in preallocated rings.
    std::mutex worker_mutex_;
    std::condition_variable worker_wake_;
    std::vector<std::uint8_t> job_ring_;
    std::size_t job_ring_used_ = 0;
    std::vector<std::uint8_t> response_ring_;
    std::size_t response_ring_used_ = 0;
    std::vector<std::uint8_t> delivering_;
    std::vector<std::uint8_t> work_copy_;
    std::atomic<int> jobs_in_work_{0};
    std::size_t jobs_scheduled_ = 0;
    bool stopping_ = false;
    std::thread worker_thread_;

    std::size_t last_run_allocations_ = 0;
    AudioThreadProbe* probe_ = nullptr;
    std::vector<Notification> notifications_;
    mutable std::mutex log_mutex_;
    std::vector<std::string> log_lines_;
};

}  // namespace tsv::test
