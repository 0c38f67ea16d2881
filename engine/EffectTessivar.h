#pragma once
// The Tessivar effect: a stereo cross-feedback delay whose feedback loops hold warped
// lattice filters stepped through bitmap columns, followed by a compressor, a two-point
// saturator and a tone filter.
#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "bitmap/CBitmapArrayAnalyser.h"
#include "bitmap/IBitmapHelper.h"
#include "dsp/CUnitWIIRLattice.h"
#include "dsp/SmoothDelay.h"
#include "dsp/os2Distort.h"
#include "engine/BitmapArrayObject.h"
#include "engine/IEffectBase.h"
#include "engine/PresetExchange.h"
#include "engine/RateMapping.h"
#include "engine/StepRandom.h"
#include "engine/StepTimeUnit.h"
#include "engine/TimeInfo.h"
#include "parameters/ParameterEntries.h"
#include "presets/ProgramTessivar.h"

namespace vx {

class EffectTessivar : public IEffectBase<float, int> {
public:
    static constexpr int parameter_count = kParameterCount;
    static constexpr int program_count = 16;
    // Reflection coefficients per coefficient step and channel.
    static constexpr int coefficient_count = 80;
    using Program = ProgramTessivar<float, int>;
    using Lattice = usp::CUnitWIIRLattice<float, 101l>;

    EffectTessivar();
    ~EffectTessivar() override;
    EffectTessivar(const EffectTessivar&) = delete;
    EffectTessivar& operator=(const EffectTessivar&) = delete;

    // IEffectBase, in interface order.
    void init(int channels) override;
    int get_number_of_indexed_parameters() override;
    void get_effect_name(char* buffer, unsigned long size) override;
    void get_vendor_name(char* buffer, unsigned long size) override;
    void get_product_name(char* buffer, unsigned long size) override;
    float get_version() override;
    int get_vendor_version() override;
    void set_time_info(TimeInfo& info) override;
    float get_sync_duration() override;
    void set_sample_rate(unsigned long rate) override;
    unsigned long get_sample_rate() override;
    void process_audio(float const** inputs, float** outputs, int frames, int channels) override;
    void process_audio(float const* input, float* output, int frames, int channels) override;
    int process_midi(GenericMidiEvent<int>& event, std::list<ParamMessage<int>>& messages) override;
    int get_as_chunk(void** data, bool is_preset) override;
    int set_from_chunk(void* data, unsigned long size, bool is_preset) override;
    // Sets the slot's values and installs its bitmaps; the next process_audio begins
    // the program (begin_program).
    void set_program(int index) override;
    // A program has been chosen: the next process_audio that processes samples steps
    // both filters at once to the program's first column (order, coefficients, scan
    // position, warp and resonance) and starts the step clock and its counter again,
    // so that the program sounds the same whatever played before it. An effect that
    // has processed nothing since init or reset starts at rest, as always. Any thread;
    // the program's values and bitmaps must be in place by that call.
    void begin_program() { program_pending.store(kProgramChosen, std::memory_order_release); }
    // A saved state has been restored: the next process_audio that processes samples
    // puts the filters at rest and starts the step clock again, as in a fresh effect,
    // so that the state sounds as saved whatever played before. Any thread.
    void begin_restored_state() { program_pending.store(kStateRestored, std::memory_order_release); }
    // Only the bitmaps of set_program: a short text names a default image. Throws what
    // the loaders throw for a text that does not install.
    void install_program_bitmaps(int index);
    void set_program_name(char const* name) override;
    void get_program_name(char* buffer, unsigned long size) override;
    void get_program_name(int program, char* buffer, unsigned long size) override;
    void set_parameter(int index, float value) override;
    float get_parameter(int index) override;
    // get_parameter for an index known to be in range, without the call through the
    // interface: the audio thread's read.
    float parameter_value(int index) const { return parameter_values[index]; }
    void get_parameter_name(int index, char* buffer, unsigned long size) override;
    int get_parameter_unit(int index) override;
    void get_parameter_unit_name(int index, char* buffer, unsigned long size) override;
    float get_parameter_max(int index) override;
    float get_parameter_min(int index) override;
    float get_normal_parameter(int index) override;
    void set_normal_parameter(int index, float normal) override;
    void get_parameter_display(int index, char* buffer, unsigned long size) override;
    void randomize_evolve_preset() override;
    void randomize_preset() override;
    void load_midi_control_data() override;
    void save_midi_control_data() override;
    void clear_midi_control_data() override;
    int get_cc_index(int controller) override;
    int set_midi_learn_target(int index) override;
    void set_midi_forget_target(int index) override;
    int get_parameter_cc(int index) override;
    bool get_parameter_is_automated(int index) override;
    ParameterInfo* get_parameter_info(int index) override;
    int get_parameter_index_for(char const* name) override;
    void get_user_data(char* name, void* data, unsigned long size) override;
    void reset() override;

    // Bitmap accessors: the analyser of the left (true) or right channel as an image
    // holder, and the analyser of channel 0 (left) or any other value (right).
    virtual vxfx::IBitmapHelper* get_imagehelper(bool left);
    virtual vxfx::CBitmapArrayAnalyser* get_imageanalyser(int channel);

    // Bitmap channels. Each change of a channel's bitmap is stored as base64 text in
    // the current program slot once the image has been installed. Image errors
    // (png::error, png::std_error) propagate, leaving bitmap and slot as they were.
    std::string get_bitmap64(int channel);
    void set_bitmap64(int channel, const char* text);
    // A path text "#" plus at most two characters names a default image; any other
    // text is a PNG file path.
    void set_bitmap_path(const char* path, int channel);
    // Runs the bitmap operation `code` (0, 1, 2, 50-54, 100-102) on the left (true) or
    // right bitmap; other codes do nothing.
    void do_bitmap_processing(bool left, int code);
    // Whether code selects an operation of do_bitmap_processing.
    static bool has_bitmap_operation(int code);

    // Fills coefficients[0..79] with the next coefficient line of source's channel: the
    // next column of its bitmap inside the loop region, or reproducible noise seeded by
    // step_counter when the channel holds no image. A wrap of the scan resets
    // step_counter to 0. `coefficients` must hold 80 values.
    static void step_coefficients(float* coefficients, long& step_counter, int count, BitmapArrayObject source);

    // Sizes the four delay lines for four seconds at the current sample rate, replacing
    // (and clearing) the ones there were. `init` calls it; the host shell calls it again
    // when the host initialises it at another rate than the one it was created with.
    // Allocates: never call it while audio is processed.
    void prepare_delay_lines();

    // Puts the four delay lines at the delays their parameters ask for now (Sync
    // Delay included), without a glide, so that the first echo comes on time and at
    // pitch. For an instance that has processed no audio yet: the host shell calls it
    // before its first render after initialisation. Later changes glide as usual;
    // process_audio itself never calls it. Audio thread; allocates nothing.
    void place_delay_lines();

    // The main delay line's target of a channel (0 left, 1 right) in samples: Delay
    // L or R, or with Sync Delay on the note value it names (parameters/NoteValues.h) at
    // the host's tempo.
    float main_delay_target(int channel);

    // Timing (audio thread).
    void update_syncs();
    float calculate_step_time(float seconds, StepTimeUnit unit);
    float calc_time_constant(float seconds);
    float set_time_constant(unsigned long index);

    // Program slots; slot 0 is the live program.
    Program* programs() { return programs_.get(); }
    Program& program(int index) { return programs_[index]; }
    int get_current_program() const { return current_program; }

    // Preset bank exchange (engine/PresetExchange.h). The flag of the export is not used.
    void export_to_xml(std::string path, bool) { PresetExchange(*this).export_to_xml(path); }
    void import_from_xml(std::string path) { PresetExchange(*this).import_from_xml(path); }
    void push_preset_to_rpm(int index) { PresetExchange(*this).push_preset_to_rpm(index); }
    void fill_preset_from_rpm(int index) { PresetExchange(*this).fill_preset_from_rpm(index); }

    // The processing units, for inspection (0 left, any other value right).
    Lattice& lattice(int channel) { return channel == 0 ? *lattice_left : *lattice_right; }
    // Read-only view of a lattice as it is between two process_audio calls: its current
    // (gliding) coefficients, order, warp and resonance, for a picture of the filter.
    const Lattice& lattice(int channel) const { return channel == 0 ? *lattice_left : *lattice_right; }
    os2Distort& dynamics(int channel) { return channel == 0 ? *dynamics_left : *dynamics_right; }

    // Wet-signal meter: with metering on, process_audio records the largest magnitude
    // of each lattice output (0 left, 1 right); take_wet_peaks hands the peaks since the
    // last take over and starts again from 0. Reading only: the output stays the same.
    // Audio thread; allocates nothing.
    void set_metering(bool on) { metering = on; }
    bool get_metering() const { return metering; }
    void take_wet_peaks(float (&peaks)[2]) {
        peaks[0] = wet_peaks[0];
        peaks[1] = wet_peaks[1];
        wet_peaks[0] = wet_peaks[1] = 0.0f;
    }

    // State for inspection.
    const TimeInfo& get_time_info() const { return time_info; }
    long get_step_counter() const { return step_counter; }
    float get_step_phase() const { return step_phase; }
    float get_step_increment() const { return step_increment; }
    int get_control_block_length() const { return control_block_length; }
    int get_midi_learn_target() const { return midi_learn_target; }

private:
    // Values computed once per block for the loop stages.
    struct BlockSettings {
        float source_left;
        float source_right;
        long order;
        float saturation[2];
        float threshold_db[2];
        float threshold_exponent[2];
        float attack[2];
        float release[2];
        float ratio_db[2];
        float resonance[2];
        // Warp and resonance keep this much of their distance per control block.
        float smoothing;
        // The compressor gain keeps this much of its distance per sample.
        float gain_glide;
    };

    // A ramped parameter between calls. A new value starts a ramp from the running value
    // (time_constant_values) that arrives after ramp_length() samples of signal, however
    // the host cuts them into calls; `origin` is the running value the ramp began from.
    // `landing` is where the running value ends: the target, or for Cutoff at another
    // rate than 44100 Hz the tone filter's coefficient mapped to the rate (the running
    // value then ramps the coefficient; RateMapping).
    struct Ramp {
        float target = 0.0f;
        float step = 0.0f;
        float origin = 0.0f;
        float landing = 0.0f;
        int remaining = 0;
    };
    static constexpr int ramp_count = 10;

    // Samples per ramp: 512 at 44100 Hz, the same time at every rate.
    int ramp_length() const;
    void apply_dynamics_settings(const BlockSettings& settings);

    const ParameterInfo* find_info(int index) const;
    void build_parameter_table();
    vxfx::CBitmapArrayAnalyser& analyser(int channel) { return channel == 0 ? *analyser_left : *analyser_right; }
    void store_bitmap_text(int channel, const std::string& text);
    void run_control_block(const BlockSettings& settings, float warp_left, float warp_right);
    void step_filters(const BlockSettings& settings);
    void start_program(const BlockSettings& settings);
    void rest_filters();

    long step_counter = 0;
    int control_block_length = 8;
    TimeInfo time_info;
    TimeInfo time_info_stored;   // tempo reference of a delay sync; delays are not synced here
    std::unique_ptr<Program[]> programs_;
    int current_program = 0;
    int midi_learn_target = 0;
    std::map<int, std::unique_ptr<ParameterInfo>> parameter_table;
    ParameterInfo* info_by_index[parameter_count] = {};   // the table's entries by index, for the audio thread
    int channel_count = 0;
    float sample_rate = 44100.0f;
    float step_phase = 0.0f;
    float step_increment = 0.0f;
    // Samples of the current control block already processed (0: the next sample
    // begins one). Control blocks follow the signal, not the host's calls.
    int control_position = 0;
    Ramp ramps[ramp_count];
    // The loop inputs' anti-denormal offset, alternating with every sample processed.
    float input_offset = 1e-8f;
    // Set by begin_program and begin_restored_state, taken by process_audio.
    static constexpr int kNoProgram = 0, kProgramChosen = 1, kStateRestored = 2;
    std::atomic<int> program_pending{kNoProgram};
    // Samples processed since init or reset.
    bool processed = false;
    RelaxedValue<float> parameter_values[parameter_count];   // written by hosts and editors while audio runs
    float time_constant_coefficients[parameter_count] = {};
    float time_constant_values[parameter_count] = {};
    float tone_lowpass_left = 0.0f;
    float tone_lowpass_right = 0.0f;
    float tone_output_left = 0.0f;
    float tone_output_right = 0.0f;
    std::unique_ptr<vxfx::CBitmapArrayAnalyser> analyser_left;
    std::unique_ptr<vxfx::CBitmapArrayAnalyser> analyser_right;
    std::unique_ptr<SmoothDelay<float>> delay_left;
    std::unique_ptr<SmoothDelay<float>> delay_right;
    std::unique_ptr<SmoothDelay<float>> pre_delay_left;
    std::unique_ptr<SmoothDelay<float>> pre_delay_right;
    std::unique_ptr<Lattice> lattice_left;
    std::unique_ptr<Lattice> lattice_right;
    std::unique_ptr<os2Distort> dynamics_left;
    std::unique_ptr<os2Distort> dynamics_right;
    // The rate the dynamics units' filter coefficients were set for (0: not yet).
    float dynamics_rate = 0.0f;

    // The coefficient lines last handed to each lattice. A step whose filter source
    // supplies no line hands the previous one again, so a lattice never receives
    // undefined targets.
    float coefficients_left[coefficient_count] = {};
    float coefficients_right[coefficient_count] = {};
    bool metering = false;
    float wet_peaks[2] = {0.0f, 0.0f};
    // Noise source of the coefficient lines of a channel without an image.
    StepRandom step_random;
};

}  // namespace vx
