#include "engine/EffectTessivar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>

#include "bitmap/BitmapOperations.h"
#include "bitmap/BitmapText.h"
#include "bitmap/CPngBitmapHelper.h"
#include "dsp/FastLog10.h"
#include "engine/FeedbackLoop.h"
#include "parameters/NoteValues.h"
#include "engine/SessionHelper.h"
#include "engine/SyncMultiplier.h"
#include "engine/TextCopy.h"

namespace vx {

// ---------------------------------------------------------------------------------------
// Construction, initialisation, reset

EffectTessivar::EffectTessivar()
    : programs_(new Program[program_count]),
      analyser_left(std::make_unique<vxfx::CBitmapArrayAnalyser>("L", std::make_unique<vxfx::CPngBitmapHelper>())),
      analyser_right(std::make_unique<vxfx::CBitmapArrayAnalyser>("R", std::make_unique<vxfx::CPngBitmapHelper>())) {}

EffectTessivar::~EffectTessivar() = default;

void EffectTessivar::build_parameter_table() {
    if (!parameter_table.empty()) return;
    for (const ParameterEntry& r : kParameterEntries) {
        auto& info = parameter_table[r.index];
        info = std::make_unique<ParameterInfo>(r.name, r.unit, r.min, r.max, r.default_value, r.automatable);
        if (r.index >= 0 && r.index < parameter_count) info_by_index[r.index] = info.get();
    }
}

void EffectTessivar::init(int channels) {
    if (!(sample_rate >= 1.0f)) {
        throw std::invalid_argument("EffectTessivar::init: the sample rate must be set (at least 1 Hz)");
    }
    channel_count = channels;
    build_parameter_table();
    control_block_length = SessionHelper<int>::instance().settings().control_block_length;
    if (control_block_length < 1) control_block_length = 1;

    prepare_delay_lines();

    lattice_left = std::make_unique<Lattice>();
    lattice_right = std::make_unique<Lattice>();
    dynamics_left = std::make_unique<os2Distort>();
    dynamics_right = std::make_unique<os2Distort>();
    dynamics_rate = 0.0f;

    current_program = 0;
    set_program(0);
    step_phase = 0.0f;
    step_increment = 0.0f;
    reset();
    // The first program is where the effect starts from, not a change of program.
    program_pending.store(kNoProgram, std::memory_order_relaxed);
}

void EffectTessivar::prepare_delay_lines() {
    const float largest = static_cast<float>(4 * static_cast<long long>(sample_rate));
    delay_left = std::make_unique<SmoothDelay<float>>(largest);
    delay_right = std::make_unique<SmoothDelay<float>>(largest);
    delay_left->clear();
    delay_right->clear();
    pre_delay_left = std::make_unique<SmoothDelay<float>>(largest);
    pre_delay_right = std::make_unique<SmoothDelay<float>>(largest);
    pre_delay_left->clear();
    pre_delay_right->clear();
}

void EffectTessivar::reset() {
    step_phase = 0.0f;
    step_increment = 0.0f;
    step_counter = 0;
    control_position = 0;
    processed = false;
    for (Ramp& r : ramps) r = Ramp{};
    input_offset = 1e-8f;
    tone_lowpass_left = tone_lowpass_right = 0.0f;
    tone_output_left = tone_output_right = 0.0f;
    for (SmoothDelay<float>* line : {pre_delay_left.get(), pre_delay_right.get(), delay_left.get(), delay_right.get()}) {
        if (line) line->clear();
    }
    for (Lattice* filter : {lattice_left.get(), lattice_right.get()}) {
        if (filter) filter->reset();
    }
    // The dynamics filter keeps its response in Hz at this rate; fitted once per rate
    // (it takes a moment, and allocates nothing).
    if (dynamics_left && dynamics_right && sample_rate != dynamics_rate) {
        const usp::Os2DistortRateFit::Coefficients c = usp::Os2DistortRateFit::at(sample_rate);
        dynamics_left->setFilterCoefficients(c);
        dynamics_right->setFilterCoefficients(c);
        dynamics_rate = sample_rate;
    }
    for (os2Distort* unit : {dynamics_left.get(), dynamics_right.get()}) {
        if (!unit) continue;
        unit->ClearTaps();
        unit->envelope = 0.0f;
        std::fill(std::begin(unit->history), std::end(unit->history), 0.0f);
        unit->clearInputDelay();
    }
    // The lattices start again from their resting targets.
    std::fill(std::begin(coefficients_left), std::end(coefficients_left), 0.0f);
    std::fill(std::begin(coefficients_right), std::end(coefficients_right), 0.0f);
    std::fill(std::begin(time_constant_values), std::end(time_constant_values), 0.0f);
    std::fill(std::begin(time_constant_coefficients), std::end(time_constant_coefficients), 0.0f);
}

// ---------------------------------------------------------------------------------------
// Names, version, host information

int EffectTessivar::get_number_of_indexed_parameters() { return parameter_count; }

void EffectTessivar::get_effect_name(char* buffer, unsigned long size) { copy_text(buffer, size, "Tessivar"); }

void EffectTessivar::get_vendor_name(char* buffer, unsigned long size) { copy_text(buffer, size, "Vellacor"); }

void EffectTessivar::get_product_name(char* buffer, unsigned long size) { get_effect_name(buffer, size); }

float EffectTessivar::get_version() { return 1.0f; }

int EffectTessivar::get_vendor_version() { return 256; }

float EffectTessivar::get_sync_duration() { return 1.0f; }

void EffectTessivar::set_time_info(TimeInfo& info) {
    time_info = info;
    double rate = info.sample_rate;
    if (!(rate > 0.0)) rate = 0.0;
    if (rate > 4294967295.0) rate = 4294967295.0;
    set_sample_rate(static_cast<unsigned long>(static_cast<std::uint32_t>(rate)));
}

void EffectTessivar::set_sample_rate(unsigned long rate) { sample_rate = static_cast<float>(rate); }

unsigned long EffectTessivar::get_sample_rate() {
    if (!(sample_rate > 0.0f)) return 0;
    if (sample_rate >= 4294967296.0f) return 4294967295ul;
    return static_cast<unsigned long>(sample_rate);
}

// ---------------------------------------------------------------------------------------
// MIDI, chunks, presets without effect in this effect

int EffectTessivar::process_midi(GenericMidiEvent<int>&, std::list<ParamMessage<int>>&) { return 0; }
int EffectTessivar::get_as_chunk(void**, bool) { return 0; }
int EffectTessivar::set_from_chunk(void*, unsigned long, bool) { return 0; }
void EffectTessivar::randomize_evolve_preset() {}
void EffectTessivar::randomize_preset() {}
void EffectTessivar::load_midi_control_data() {}
void EffectTessivar::save_midi_control_data() {}
void EffectTessivar::clear_midi_control_data() {}
int EffectTessivar::get_cc_index(int) { return -1; }

int EffectTessivar::set_midi_learn_target(int index) {
    midi_learn_target = index;
    return 0;
}

void EffectTessivar::set_midi_forget_target(int) {}

int EffectTessivar::get_parameter_cc(int index) {
    if (index < 0 || index >= parameter_count || !programs_ || current_program < 0) return -1;
    return programs_[current_program].cc_numbers[index];
}

void EffectTessivar::get_user_data(char*, void*, unsigned long) {}

// ---------------------------------------------------------------------------------------
// Programs

void EffectTessivar::set_program(int index) {
    if (index < 0 || index >= program_count) return;
    for (int p = 0; p < parameter_count; ++p) set_parameter(p, programs_[index].values[p]);
    install_program_bitmaps(index);
    begin_program();
}

void EffectTessivar::install_program_bitmaps(int index) {
    if (index < 0 || index >= program_count) return;
    // Both texts are taken before the loaders write into the current slot.
    const std::string left = programs_[index].get_b64BitmapString(true);
    const std::string right = programs_[index].get_b64BitmapString(false);
    for (int channel = 0; channel < 2; ++channel) {
        const std::string& text = channel == 0 ? left : right;
        if (!vxfx::BitmapText::is_short(text)) {
            set_bitmap64(channel, text.c_str());
        } else {
            set_bitmap_path(text.c_str(), channel);
        }
    }
}

void EffectTessivar::set_program_name(char const* name) {
    if (current_program < 0 || current_program >= program_count) return;
    programs_[current_program].set_name(name);
}

void EffectTessivar::get_program_name(char* buffer, unsigned long size) {
    get_program_name(current_program, buffer, size);
}

void EffectTessivar::get_program_name(int program, char* buffer, unsigned long size) {
    if (program < 0 || program >= program_count) {
        copy_text(buffer, size, "");
        return;
    }
    copy_text(buffer, size, programs_[program].name);
}

// ---------------------------------------------------------------------------------------
// Parameters

const ParameterInfo* EffectTessivar::find_info(int index) const {
    return index >= 0 && index < parameter_count ? info_by_index[index] : nullptr;
}

void EffectTessivar::set_parameter(int index, float value) {
    if (index < 0 || index >= parameter_count) return;
    const ParameterInfo* info = find_info(index);
    if (info == nullptr) return;
    // A host can send anything: not-a-number settles on the lowest value.
    value = clamp_to_range(value, info->min, info->max);
    parameter_values[index] = value;
    if (programs_ && current_program >= 0 && current_program < program_count) {
        programs_[current_program].values[index] = value;
    }
}

float EffectTessivar::get_parameter(int index) {
    if (index < 0 || index >= parameter_count) return 0.0f;
    return parameter_values[index];
}

void EffectTessivar::get_parameter_name(int index, char* buffer, unsigned long size) {
    const ParameterInfo* info = find_info(index);
    copy_text(buffer, size, info ? info->name.c_str() : "param-unknown");
}

int EffectTessivar::get_parameter_unit(int index) {
    const ParameterInfo* info = find_info(index);
    return info ? info->unit : 0;
}

void EffectTessivar::get_parameter_unit_name(int index, char* buffer, unsigned long size) {
    const ParameterInfo* info = find_info(index);
    if (info == nullptr) {
        copy_text(buffer, size, "?");
        return;
    }
    if (!info->unit_name.empty()) {
        copy_text(buffer, size, info->unit_name.c_str());
        return;
    }
    switch (info->unit) {
        case 4: copy_text(buffer, size, "s"); break;
        case 17: copy_text(buffer, size, "amp"); break;
        case 3: copy_text(buffer, size, "%"); break;
        default: copy_text(buffer, size, ""); break;
    }
}

float EffectTessivar::get_parameter_max(int index) {
    const ParameterInfo* info = find_info(index);
    return info ? info->max : 1.0f;
}

float EffectTessivar::get_parameter_min(int index) {
    const ParameterInfo* info = find_info(index);
    return info ? info->min : 0.0f;
}

float EffectTessivar::get_normal_parameter(int index) {
    const ParameterInfo* info = find_info(index);
    if (info == nullptr) return 0.0f;
    const float v = get_parameter(index);
    if (info->unit == 17) return std::pow(v, 0.33333334f);
    return (v - info->min) / (info->max - info->min);
}

void EffectTessivar::set_normal_parameter(int index, float normal) {
    const ParameterInfo* info = find_info(index);
    if (info == nullptr) return;
    float value;
    if (info->unit == 2) {
        value = normal > 0.5f ? 1.0f : 0.0f;
    } else if (info->unit == 17) {
        value = normal * normal * normal;
    } else if (info->unit == 1) {
        value = std::floor(info->min + (info->max - info->min) * normal + 0.5f);
    } else {
        value = info->min + (info->max - info->min) * normal;
    }
    set_parameter(index, value);
}

void EffectTessivar::get_parameter_display(int index, char* buffer, unsigned long size) {
    char text[64];
    std::snprintf(text, sizeof(text), "%0.2f", static_cast<double>(get_parameter(index)));
    copy_text(buffer, size, text);
}

bool EffectTessivar::get_parameter_is_automated(int index) { return index >= 1 && index < parameter_count; }

ParameterInfo* EffectTessivar::get_parameter_info(int index) {
    return index >= 0 && index < parameter_count ? info_by_index[index] : nullptr;
}

int EffectTessivar::get_parameter_index_for(char const* name) {
    if (name == nullptr) return -1;
    for (const auto& [index, info] : parameter_table) {
        if (info->name == name) return index;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------
// Bitmap channels

vxfx::IBitmapHelper* EffectTessivar::get_imagehelper(bool left) {
    return left ? analyser_left.get() : analyser_right.get();
}

vxfx::CBitmapArrayAnalyser* EffectTessivar::get_imageanalyser(int channel) {
    return channel == 0 ? analyser_left.get() : analyser_right.get();
}

void EffectTessivar::store_bitmap_text(int channel, const std::string& text) {
    if (current_program < 0 || current_program >= program_count) return;
    programs_[current_program].set_b64BitmapString(channel == 0, text);
}

std::string EffectTessivar::get_bitmap64(int channel) {
    unsigned long width = 0, height = 0;
    return get_imagehelper(channel == 0)->get_image_base64(width, height);
}

void EffectTessivar::set_bitmap64(int channel, const char* text) {
    if (text == nullptr) throw std::invalid_argument("EffectTessivar::set_bitmap64: no text");
    const std::string whole(text);
    // The holder replaces its image only with a PNG that decodes completely; the slot
    // follows only then.
    get_imagehelper(channel == 0)->set_image_base64(whole, 0, 0);
    store_bitmap_text(channel, whole);
}

void EffectTessivar::set_bitmap_path(const char* path, int channel) {
    if (path == nullptr) throw std::invalid_argument("EffectTessivar::set_bitmap_path: no path");
    vxfx::CBitmapArrayAnalyser& a = analyser(channel);
    if (vxfx::BitmapText::names_default_image(path)) {
        a.load_image(nullptr, vxfx::BitmapText::default_image_number(path));
    } else {
        a.load_image(std::string(path));
    }
    unsigned long width = 0, height = 0;
    store_bitmap_text(channel, a.get_image_base64(width, height));
}

bool EffectTessivar::has_bitmap_operation(int code) { return vxfx::find_bitmap_operation(code) != nullptr; }

void EffectTessivar::do_bitmap_processing(bool left, int code) {
    const vxfx::BitmapOperation* const op = vxfx::find_bitmap_operation(code);
    if (!op) return;
    vxfx::CBitmapArrayAnalyser& a = analyser(left ? 0 : 1);
    vxfx::run_bitmap_operation(a, *op, op->mode);
    unsigned long width = 0, height = 0;
    store_bitmap_text(left ? 0 : 1, a.get_image_base64(width, height));
}

// ---------------------------------------------------------------------------------------
// Coefficient stepping

void EffectTessivar::step_coefficients(float* coefficients, long& step_counter, int, BitmapArrayObject source) {
    EffectTessivar& effect = *source.effect;
    vxfx::CBitmapArrayAnalyser& a = *effect.get_imageanalyser(source.channel);
    // Presence, width and line of one published image, read without waiting.
    const vxfx::CBitmapArrayAnalyser::Reading image(a);

    if (!image.has_image()) {
        // Reproducible noise: the same counter always gives the same line. The product of
        // three uniform values keeps every magnitude at or below 0.9.
        StepRandom& random = effect.step_random;
        random.seed(step_counter);
        const auto uniform = [](std::int32_t r) { return static_cast<float>(r % 10000) / 5000.0f - 1.0f; };
        for (int i = 0; i < coefficient_count; ++i) {
            const float u1 = uniform(random.next());
            const float u2 = uniform(random.next());
            const float u3 = uniform(random.next());
            coefficients[i] = u3 * (u2 * (u1 * 0.9f));
        }
        return;
    }

    const bool left = source.channel == 0;
    const float end = effect.get_parameter(left ? kLoopEndL : kLoopEndR);
    const float start = effect.get_parameter(left ? kLoopStartL : kLoopStartR);
    const float index = effect.get_parameter(left ? kLoopIndexL : kLoopIndexR);
    const int width = static_cast<int>(image.get_width());
    if (width > 0 && end > start) {
        // One image column of the loop region further.
        float position = 1.0f / (static_cast<float>(width) * (end - start)) + index;
        if (position > 1.0f) {
            position = position - 1.0f;
            step_counter = 0;
        }
        a.set_loop_index(position);
        effect.set_parameter(left ? kLoopIndexL : kLoopIndexR, position);
    } else {
        // An empty or inverted loop, or an image without columns, has no column step:
        // the scan stays where it is.
        a.set_loop_index(index);
    }
    image.read_array_line(coefficients, coefficient_count, -1.0f);
}

// ---------------------------------------------------------------------------------------
// Timing

float EffectTessivar::calculate_step_time(float seconds, StepTimeUnit) {
    const double sync = get_parameter(kSyncScan);
    if (!(sync >= 1.0)) return seconds * sample_rate;   // also the answer for a value that is not a number
    const float x = seconds * sample_rate;
    const float m = static_cast<float>(get_sync_multiplier(static_cast<int>(std::min(sync, 5.0))));
    const double samples_per_beat = time_info.sample_rate / (time_info.tempo / 60.0);
    const float q = std::ceil(static_cast<float>((x * m - 0.5) / samples_per_beat));
    const float g = q / m;
    const double samples = g * samples_per_beat;
    // An undefined result (tempo 0) stays undefined; update_syncs falls back on it.
    const double shortest = RateMapping(sample_rate).identity() ? 32.0 : 32.0 * RateMapping(sample_rate).ratio();
    return static_cast<float>(samples < shortest ? shortest : samples);
}

float EffectTessivar::main_delay_target(int channel) {
    const int index = channel == 0 ? kDelayL : kDelayR;
    const float seconds = get_parameter(index);
    const float samples = seconds * sample_rate;
    if (!(get_parameter(kSyncDelay) >= 0.5f)) return samples;
    // The seconds name a note at the reference tempo; the delay is that note at the
    // host's tempo, within the line's four seconds. Without a usable tempo (none in
    // the sane range, or not a number) the delay plays its plain time.
    const ParameterInfo* info = find_info(index);
    const double tempo = time_info.tempo;
    const std::optional<int> note = NoteValues::nearest(seconds, tempo, info ? info->max : 4.0f);
    if (!note) return samples;
    return static_cast<float>(NoteValues::seconds_at(*note, tempo) * sample_rate);
}

void EffectTessivar::place_delay_lines() {
    if (!delay_left || !delay_right || !pre_delay_left || !pre_delay_right) return;
    const float pre_l = get_parameter(kPreDelayL);
    const float pre_r = get_parameter(kPreDelayR);
    if (pre_l > 0.0f) pre_delay_left->startAt(pre_l * sample_rate);
    if (pre_r > 0.0f) pre_delay_right->startAt(pre_r * sample_rate);
    delay_left->startAt(main_delay_target(0));
    delay_right->startAt(main_delay_target(1));
}

void EffectTessivar::update_syncs() {
    const float step_samples = calculate_step_time(get_parameter(kStepTime), StepTimeUnit::samples);
    double increment = 1.0 / (step_samples - 1.0);
    if (!(increment < 1.0)) increment = 1.0;
    // The smallest increment: a step after some 28 seconds at every rate.
    const double slowest = RateMapping(sample_rate).identity() ? 1e-7 : 1e-7 / RateMapping(sample_rate).ratio();
    if (!(increment > slowest)) increment = slowest;
    step_increment = static_cast<float>(increment);
}

float EffectTessivar::calc_time_constant(float seconds) {
    return std::pow(10.0f, std::log10(0.5f) / (seconds * sample_rate));
}

float EffectTessivar::set_time_constant(unsigned long index) {
    if (index >= static_cast<unsigned long>(parameter_count)) return 0.0f;
    const float v = get_parameter(static_cast<int>(index));
    if (v == time_constant_values[index]) return time_constant_coefficients[index];
    const float c = calc_time_constant(v);
    time_constant_coefficients[index] = c;
    time_constant_values[index] = v;
    return c;
}

// ---------------------------------------------------------------------------------------
// Processing

void EffectTessivar::process_audio(float const*, float*, int, int) {
    throw std::exception();
}

void EffectTessivar::step_filters(const BlockSettings& settings) {
    if (settings.source_left == 0.0f) {
        step_coefficients(coefficients_left, step_counter, coefficient_count, BitmapArrayObject{this, 0});
    }
    if (settings.source_right == 0.0f) {
        step_coefficients(coefficients_right, step_counter, coefficient_count, BitmapArrayObject{this, 1});
    } else if (settings.source_right == 2.0f) {
        std::copy(std::begin(coefficients_left), std::end(coefficients_left), coefficients_right);
    }
    lattice_left->setTargetReflectionCoefficients(coefficients_left, coefficient_count);
    lattice_left->setOrder(settings.order);
    lattice_right->setTargetReflectionCoefficients(coefficients_right, coefficient_count);
    lattice_right->setOrder(settings.order);
    ++step_counter;
    step_phase = 0.0f;
}

int EffectTessivar::ramp_length() const {
    const long samples = std::lround(512.0 * static_cast<double>(sample_rate) / 44100.0);
    return static_cast<int>(std::clamp(samples, 1l, 1l << 24));
}

void EffectTessivar::apply_dynamics_settings(const BlockSettings& settings) {
    // The threshold's exponential and logarithm only when it changed.
    os2Distort* const units[2] = {dynamics_left.get(), dynamics_right.get()};
    for (int c = 0; c < 2; ++c) {
        os2Distort& unit = *units[c];
        unit.amount = settings.saturation[c];
        if (settings.threshold_db[c] != unit.thresholdDb) {
            unit.threshold = std::exp(settings.threshold_exponent[c]);
            unit.thresholdLog = fastLog10(unit.threshold);
            unit.thresholdDb = settings.threshold_db[c];
        }
        unit.attack = settings.attack[c];
        unit.release = settings.release[c];
        unit.oversample = true;
        unit.ratioFactor = settings.ratio_db[c];
        unit.gainGlide = settings.gain_glide;
    }
}

void EffectTessivar::start_program(const BlockSettings& settings) {
    // The program's first column, read as every step reads, from a counter at 0, into
    // filters that already have the program's order: every stage gets its target.
    step_counter = 0;
    lattice_left->setOrder(settings.order);
    lattice_right->setOrder(settings.order);
    step_filters(settings);
    // The filters stand there at once: no glide from what played before.
    Lattice* const filters[2] = {lattice_left.get(), lattice_right.get()};
    constexpr int kWarp[2] = {kWarpL, kWarpR};
    for (int c = 0; c < 2; ++c) {
        Lattice& filter = *filters[c];
        Ramp& warp = ramps[c];
        warp.remaining = 0;
        warp.step = 0.0f;
        warp.origin = warp.target;
        warp.landing = warp.target;
        time_constant_values[kWarp[c]] = warp.target;
        filter.warp = RateMapping(sample_rate).warp(warp.target);
        filter.resonance = settings.resonance[c];
        for (std::int32_t i = 0; i < filter.capacity; ++i)
            filter.coefficients[i] = filter.targetCoefficients[i] * filter.resonance;
    }
    // A control block begins with the program: its coefficient update completes the
    // filters (loop gain), wherever the previous control block stood.
    control_position = 0;
}

void EffectTessivar::rest_filters() {
    // As reset leaves them, with the signal they hold: coefficients and targets at
    // rest, the clock and its counter from 0, the next control block from here.
    step_counter = 0;
    step_phase = 0.0f;
    for (Lattice* filter : {lattice_left.get(), lattice_right.get()}) {
        for (std::int32_t i = 0; i < filter->capacity; ++i) {
            filter->targetCoefficients[i] = 1e-7f;
            filter->coefficients[i] = 1e-7f;
        }
    }
    std::fill(std::begin(coefficients_left), std::end(coefficients_left), 0.0f);
    std::fill(std::begin(coefficients_right), std::end(coefficients_right), 0.0f);
    control_position = 0;
}

void EffectTessivar::run_control_block(const BlockSettings& settings, float warp_left, float warp_right) {
    apply_dynamics_settings(settings);

    // Step clock: control blocks are whole, so this counts the samples processed.
    step_phase += static_cast<float>(control_block_length) * step_increment * 8.0f;
    if (step_phase >= 1.0f) step_filters(settings);

    // Warp and resonance move 5 % of the remaining way; the coefficients glide in the
    // lattices' update that FeedbackLoop::run begins with.
    Lattice* const filters[2] = {lattice_left.get(), lattice_right.get()};
    const RateMapping rate(sample_rate);
    const float warps[2] = {rate.warp(warp_left), rate.warp(warp_right)};
    for (int c = 0; c < 2; ++c) {
        Lattice& filter = *filters[c];
        filter.warp = (filter.warp - warps[c]) * settings.smoothing + warps[c];
        filter.resonance = (filter.resonance - settings.resonance[c]) * settings.smoothing + settings.resonance[c];
    }
}

void EffectTessivar::process_audio(float const** inputs, float** outputs, int frames, int) {
    const float sr = sample_rate;
    // What is set per sample or per control block, mapped to this rate.
    const RateMapping rate(sr);

    // Block prologue.
    update_syncs();

    const float pre_delay_l = get_parameter(kPreDelayL);
    const float pre_delay_r = get_parameter(kPreDelayR);
    const bool pre_on_left = pre_delay_l > 0.0f;
    const bool pre_on_right = pre_delay_r > 0.0f;
    if (pre_on_left) pre_delay_left->setDelay(pre_delay_l * sr);
    if (pre_on_right) pre_delay_right->setDelay(pre_delay_r * sr);

    // The reverse switches before the targets: a delay switched to reverse starts its
    // cycle with this call's first sample, and one that stays in reverse restarts only
    // when its target changes.
    delay_left->reverse = get_parameter(kReverseL) >= 0.5f;
    delay_right->reverse = get_parameter(kReverseR) >= 0.5f;
    delay_left->setDelay(main_delay_target(0));
    delay_right->setDelay(main_delay_target(1));

    // Per-block settings of the loop stages.
    const float glide = 1.0f - std::exp(get_parameter(kTimeConstant) * -15.0f);
    lattice_left->glide = rate.factor(glide);
    lattice_right->glide = rate.factor(glide);
    BlockSettings settings;
    settings.smoothing = rate.factor(0.95f);
    settings.gain_glide = rate.factor(0.95f);
    settings.source_left = get_parameter(kFilterSrcL);
    settings.source_right = get_parameter(kFilterSrcR);
    settings.order = static_cast<long>(get_parameter(kFilterOrder));
    settings.saturation[0] = get_parameter(kSatL);
    settings.saturation[1] = get_parameter(kSatR);
    settings.threshold_db[0] = get_parameter(kThresholdL);
    settings.threshold_db[1] = get_parameter(kThresholdR);
    settings.attack[0] = set_time_constant(kAttackL);
    settings.attack[1] = set_time_constant(kAttackR);
    settings.release[0] = set_time_constant(kReleaseL);
    settings.release[1] = set_time_constant(kReleaseR);
    settings.ratio_db[0] = 20.0f * std::log10(std::max(get_parameter(kRatioL), 1.0f));
    settings.ratio_db[1] = 20.0f * std::log10(std::max(get_parameter(kRatioR), 1.0f));

    // Ramped parameters: a new value starts a ramp that moves the running value by a
    // fixed increment per sample and arrives after ramp_length() samples, across calls.
    constexpr int kRamped[ramp_count] = {kWarpL, kWarpR, kFeedbackLL, kFeedbackLR, kFeedbackRL,
                                         kFeedbackRR, kCutoffL, kCutoffR, kMix, kOut};
    constexpr int kCutoffRampL = 6, kCutoffRampR = 7;
    float* running = time_constant_values;
    if (frames >= 1) {
        const int length = ramp_length();
        const float n = static_cast<float>(length);
        for (int k = 0; k < ramp_count; ++k) {
            Ramp& r = ramps[k];
            const float value = get_parameter(kRamped[k]);
            if (value == r.target) continue;
            // Cutoff at another rate ramps the tone filter's coefficient; the pole
            // follows the ramp of the value it comes from.
            const bool coefficient = !rate.identity() && (k == kCutoffRampL || k == kCutoffRampR);
            const float from = !coefficient ? 0.0f
                               : r.remaining > 0 ? rate.reference_coefficient(running[kRamped[k]])
                                                 : r.target;
            r.target = value;
            r.landing = coefficient ? rate.one_pole_coefficient(value) : value;
            r.step = (r.landing - running[kRamped[k]]) / n;
            r.remaining = length;
            // Warp glides without a snap; the others land at once when the step is negligible.
            if (k >= 2 && std::fabs(r.step) < 1e-12f) {
                running[kRamped[k]] = r.landing;
                r.step = 0.0f;
                r.remaining = 0;
            }
            r.origin = !coefficient ? running[kRamped[k]] : r.remaining == 0 ? value : from;
        }
        for (int index : {kFeedbackLL, kFeedbackLR, kFeedbackRL, kFeedbackRR}) {
            if (std::fabs(static_cast<double>(running[index])) <= 1e-15) running[index] = 0.0f;
        }
    }

    // Tone-filter poles, resonances and threshold exponents.
    // The tone filter's high-pass pole follows the middle of the Cutoff ramp.
    const auto tone_pole = [&rate](const Ramp& r) {
        return rate.factor(1.0f + -0.02f * (0.5f * (r.origin + r.target)));
    };
    const float pole_l = tone_pole(ramps[kCutoffRampL]);
    const float pole_r = tone_pole(ramps[kCutoffRampR]);
    settings.resonance[0] = get_parameter(kResonanceL);
    settings.resonance[1] = get_parameter(kResonanceR);
    settings.threshold_exponent[1] = (settings.threshold_db[1] / 20.0f) * 2.3025851f;
    settings.threshold_exponent[0] = (settings.threshold_db[0] / 20.0f) * 2.3025851f;

    if (frames < 1) return;
    switch (program_pending.exchange(kNoProgram, std::memory_order_acquire)) {
        case kProgramChosen:
            if (processed) start_program(settings);
            break;
        case kStateRestored:
            if (processed) rest_filters();
            break;
        default: break;
    }
    processed = true;

    // The sample loop works on locals and the units by their concrete types.
    FeedbackLoop loop(*pre_delay_left, *pre_delay_right, *delay_left, *delay_right, *lattice_left, *lattice_right,
                      *dynamics_left, *dynamics_right);
    loop.pre_on_left = pre_on_left;
    loop.pre_on_right = pre_on_right;
    loop.in_left = inputs[0];
    loop.in_right = inputs[1];
    loop.out_left = outputs[0];
    loop.out_right = outputs[1];
    loop.warp_l = running[kWarpL];
    loop.warp_r = running[kWarpR];
    loop.fb_ll = running[kFeedbackLL];
    loop.fb_lr = running[kFeedbackLR];
    loop.fb_rl = running[kFeedbackRL];
    loop.fb_rr = running[kFeedbackRR];
    loop.cut_l = running[kCutoffL];
    loop.cut_r = running[kCutoffR];
    loop.mix = running[kMix];
    loop.out = running[kOut];
    // The loop's running values and increments, in the order of kRamped.
    float* const loop_value[ramp_count] = {&loop.warp_l, &loop.warp_r, &loop.fb_ll, &loop.fb_lr, &loop.fb_rl,
                                           &loop.fb_rr, &loop.cut_l, &loop.cut_r, &loop.mix, &loop.out};
    float* const loop_step[ramp_count] = {&loop.d_warp_l, &loop.d_warp_r, &loop.d_ll, &loop.d_lr, &loop.d_rl,
                                          &loop.d_rr, &loop.d_cut_l, &loop.d_cut_r, &loop.d_mix, &loop.d_out};
    for (int k = 0; k < ramp_count; ++k) *loop_step[k] = ramps[k].remaining > 0 ? ramps[k].step : 0.0f;
    loop.pole_l = pole_l;
    loop.pole_r = pole_r;
    loop.low_l = tone_lowpass_left;
    loop.low_r = tone_lowpass_right;
    loop.tone_l = tone_output_left;
    loop.tone_r = tone_output_right;
    loop.input_offset = input_offset;
    loop.meter = metering;
    loop.wet_peak_l = wet_peaks[0];
    loop.wet_peak_r = wet_peaks[1];

    // A lattice output enters the next sample's dynamics stage, which squares it: from
    // 2^64 on, its level detector would become infinite and then not a number, and the
    // loop would hold that state. The lattices treat such an output as a runaway of
    // their recursion and start again from rest.
    constexpr float loop_output_limit = 0x1.fffffep+63f;   // the largest float below 2^64
    lattice_left->outputLimit = loop_output_limit;
    lattice_right->outputLimit = loop_output_limit;

    // Control blocks and ramps run on the signal's own time. A call that begins inside
    // a control block continues it, with the dynamics settings of this call; a run ends
    // at the end of a control block, of the call, or of a ramp, whose running value then
    // lands on its target.
    if (control_position != 0) apply_dynamics_settings(settings);
    const int block = control_block_length;
    for (int start = 0; start < frames;) {
        const bool begins = control_position == 0;
        if (begins) run_control_block(settings, loop.warp_l, loop.warp_r);
        int end = std::min(frames, start + (block - control_position));
        for (const Ramp& r : ramps) {
            if (r.remaining > 0) end = std::min(end, start + r.remaining);
        }
        loop.run(start, end, begins);
        const int n = end - start;
        control_position = (control_position + n) % block;
        for (int k = 0; k < ramp_count; ++k) {
            Ramp& r = ramps[k];
            if (r.remaining <= 0) continue;
            r.remaining -= n;
            if (r.remaining > 0) continue;
            // Every ramp ends on its target. The sum of the per-sample increments can
            // fall short by some rounding steps, and a remainder below half a rounding
            // step per sample would never be covered by later ramps.
            r.remaining = 0;
            r.step = 0.0f;
            r.origin = r.target;
            *loop_value[k] = r.landing;
            *loop_step[k] = 0.0f;
            if (k >= 2 && k < 6 && std::fabs(static_cast<double>(r.target)) <= 1e-15) *loop_value[k] = 0.0f;
            if (k == kCutoffRampL) loop.pole_l = tone_pole(r);
            if (k == kCutoffRampR) loop.pole_r = tone_pole(r);
        }
        start = end;
    }

    tone_lowpass_left = loop.low_l;
    tone_lowpass_right = loop.low_r;
    tone_output_left = loop.tone_l;
    tone_output_right = loop.tone_r;
    input_offset = loop.input_offset;
    wet_peaks[0] = loop.wet_peak_l;
    wet_peaks[1] = loop.wet_peak_r;
    // A ramp still running goes on from where the loop left it; the others stand on
    // their targets.
    for (int k = 0; k < ramp_count; ++k) {
        running[kRamped[k]] = ramps[k].remaining > 0 ? *loop_value[k] : ramps[k].landing;
    }
}

}  // namespace vx
