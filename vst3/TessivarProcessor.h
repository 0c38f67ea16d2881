#pragma once
// The VST3 processor: the Tessivar component (through lv2/ComponentBridge, as the LV2
// plug-in opens it) behind one stereo input and one stereo output bus.
//
// Threads:
// - process() is the audio thread's and does no allocation, no locking and no system
//   call (a test interposes them): it renders in pieces split at the parameter changes'
//   offsets, hands the values to the component through plugin::PlayingValues, and asks
//   the job thread for program switches.
// - The job thread (JobThread) switches programs, loads bitmaps and factory presets and
//   imports and exports banks, and hands the values that play to process() through the
//   same handovers as the LV2 worker.
// - The host's threads call the rest; getState/setState, setupProcessing and the jobs
//   take control_mutex_, so that one component operation runs at a time.
#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "lv2/ComponentBridge.h"
#include "lv2/FilterMonitor.h"
#include "plugin/Handover.h"
#include "plugin/PlayingValues.h"
#include "public.sdk/source/vst/vstcomponent.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "vst3/ChangePoints.h"
#include "vst3/Ids.h"
#include "vst3/JobThread.h"
#include "vst3/MonitorFrame.h"
#include "vst3/SessionState.h"

namespace tsv::vst3 {

class TessivarProcessor : public Steinberg::Vst::Component,
                          public Steinberg::Vst::IAudioProcessor,
                          public Steinberg::Vst::IProcessContextRequirements {
public:
    TessivarProcessor();
    ~TessivarProcessor() override;

    static Steinberg::FUnknown* create(void*);

    // ---- IPluginBase / IComponent ----
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API terminate() override;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

    // ---- IAudioProcessor ----
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    Steinberg::tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                    Steinberg::Vst::SpeakerArrangement& arr) override;
    Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override { return 0; }
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 PLUGIN_API getTailSamples() override;

    // ---- IProcessContextRequirements ----
    Steinberg::uint32 PLUGIN_API getProcessContextRequirements() override;

    // ---- IConnectionPoint: the controller's requests (docs/vst3.md) ----
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;

    // Asks the job thread to make the factory bank's preset of that position the live
    // sound (as the tsv.factoryPreset message does).
    void request_factory_preset(int index);
    // Waits until the job thread has done every job asked for so far (tests, state).
    void finish_jobs();
    // The outcome of the last job, in words (empty before the first).
    std::string last_job_text();

    OBJ_METHODS(TessivarProcessor, Steinberg::Vst::Component)
    DEFINE_INTERFACES
        DEF_INTERFACE(Steinberg::Vst::IAudioProcessor)
        DEF_INTERFACE(Steinberg::Vst::IProcessContextRequirements)
    END_DEFINE_INTERFACES(Steinberg::Vst::Component)
    REFCOUNT_METHODS(Steinberg::Vst::Component)

private:
    // The values a job handed over, for the host and the controller to see.
    struct Report {
        float values[kParameterCount] = {};
        std::int32_t program = 0;
    };

    // Opens the component at the rate and block length; false (and error_) on failure.
    bool open_component(double sample_rate, std::uint32_t max_block);
    SessionState capture_state();
    // Applies what a state holds; problems says what could not be applied.
    void apply_state(const SessionState& state, std::string& problems);
    void hand_over(const float (&values)[kParameterCount], bool report);
    void run_program_switch(int slot);
    void run_file_job(int kind, int channel, int code, const std::string& path);
    void set_job_text(const std::string& text);
    // Host's thread (the editor's poll): sends what is due of the monitor frame, the
    // bitmaps, the names and the last job's text.
    void answer_poll(bool everything);
    void send_binary(const char* id, std::initializer_list<std::pair<const char*, std::string>> binaries,
                     std::int64_t channel = -1);

    // ---- audio thread ----
    void apply_change(const ChangePoint& point);
    void render_piece(Steinberg::Vst::ProcessData& data, std::int32_t start, std::int32_t frames);
    void send_report(Steinberg::Vst::ProcessData& data);
    void monitor_before(Steinberg::Vst::ProcessData& data, std::int32_t frames);
    void monitor_after(Steinberg::Vst::ProcessData& data, std::int32_t frames);

    std::mutex control_mutex_;
    std::unique_ptr<lv2::ComponentBridge> component_;
    std::unique_ptr<plugin::PlayingValues> playing_;
    std::unique_ptr<JobThread> jobs_;
    plugin::Handover<Report> report_;
    std::string bundle_dir_;
    std::string error_;
    double sample_rate_ = 44100.0;
    std::uint32_t max_block_ = 4096;
    // The program slot last selected (under control_mutex_).
    std::int32_t current_program_ = 0;
    std::mutex text_mutex_;
    std::string job_text_;

    // The newest value of each parameter, whoever gave it (the host's changes, a job, a
    // state), before process() has played it: what a saved state holds.
    std::array<std::atomic<float>, kParameterCount> latest_{};

    // Audio thread: the host's values, as the plug-in's "ports".
    float host_values_[kParameterCount] = {};
    const float* ports_[kParameterCount] = {};
    ChangePoints points_;
    Report report_taken_;

    // The editor's filter pictures and meters: measured on the audio thread while an
    // editor polls (its lease in monitor_), handed over in monitor_frame_.
    std::unique_ptr<lv2::FilterMonitor> monitor_;
    MonitorFrame monitor_frame_;
    std::atomic<std::uint64_t> monitor_requests_{0};
    std::atomic<bool> monitor_on_{false};
    std::uint64_t monitor_seen_ = 0;   // audio thread
    // Counts the jobs and states done: the editor is sent bitmaps and names when it moved.
    std::atomic<std::uint64_t> news_{1};
    std::uint64_t news_sent_ = 0;      // the polling thread's
    std::string text_sent_;            // the polling thread's
};

}  // namespace tsv::vst3
