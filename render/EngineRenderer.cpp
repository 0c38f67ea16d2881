/*
 * Drives the effect block by block as a host would. The constructor brings the effect to its
 * starting state; each render call then asks the transport for the block's musical position, turns
 * it into the effect's time record and processes two channels. sample_time_ links the calls by
 * counting the frames rendered so far, so blocks must come in playing order.
 */
#include "render/EngineRenderer.h"

#include <cmath>

#include "render/BankProgram.h"
#include "render/ParameterArguments.h"

namespace tsv::render {

EngineRenderer::EngineRenderer(const EffectSetup& setup)
    : effect_(std::make_unique<vx::EffectTessivar>()),
      transport_(setup.sample_rate, setup.tempo),
      sample_rate_(setup.sample_rate) {
    vx::EffectTessivar& fx = *effect_;
    fx.set_sample_rate(static_cast<unsigned long>(setup.sample_rate));
    fx.init(2);
    if (setup.bank_path) import_bank(fx, *setup.bank_path);
    if (setup.program) run_bank_program(fx, *setup.bank_path, *setup.program);
    if (setup.bitmap_left) fx.set_bitmap_path(setup.bitmap_left->c_str(), 0);
    if (setup.bitmap_right) fx.set_bitmap_path(setup.bitmap_right->c_str(), 1);
    // Built only after init, because the parser reads the effect's parameter table and sample
    // rate. parse_all finishes before the first set_parameter, so one bad text throws with no
    // parameter applied.
    const ParameterArguments parser(fx);
    for (const auto& a : parser.parse_all(setup.parameter_texts)) fx.set_parameter(a.index, a.value);
}

void EngineRenderer::render(const float* const* inputs, float* const* outputs, int frames) {
    // The record a host with musical-time support hands over (see HostTransport).
    const HostTransport::Position p = transport_.at(sample_time_);
    const double spb = sample_rate_ / (p.tempo / 60.0);
    vx::TimeInfo info;
    info.sample_rate = sample_rate_;
    info.beat_position = p.beat;
    info.tempo = p.tempo;
    info.sample_position = spb * p.beat;
    info.nanosecond_position = p.beat * (60.0 / p.tempo) * 1e9;
    info.time_sig_numerator = static_cast<int>(p.time_sig_numerator);
    info.time_sig_denominator = static_cast<int>(p.time_sig_denominator);
    // Beats left in the bar: at beat 5.5 in 4/4 this is 4 + 4 - 5.5 = 2.5. Its fraction, 0.5, is
    // the way to the next beat, and exactly on a beat that fraction is 0.
    const double to_bar = p.measure_down_beat + info.time_sig_numerator * 4.0 / info.time_sig_denominator - p.beat;
    info.samples_to_next_beat = (to_bar - std::trunc(to_bar)) * spb;
    info.samples_to_next_bar = to_bar * spb;
    effect_->set_time_info(info);
    // As a host's first render: the delay lines start where the parameters put them.
    if (sample_time_ == 0.0) effect_->place_delay_lines();

    const float* in[2] = {inputs[0], inputs[1]};
    float* out[2] = {outputs[0], outputs[1]};
    effect_->process_audio(in, out, frames, 2);
    sample_time_ += frames;
}

}  // namespace tsv::render
