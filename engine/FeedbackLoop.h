#pragma once
// The per-sample work of the effect's two feedback loops within one control block, in
// two schedules that compute the same values:
//
// - samples(): sample after sample, each sample's stages in the order of the frame.
// - stages():  stage by stage over the whole control block, both channels together.
//   This needs every main delay read of the block to come from samples stored before
//   the block (SmoothDelay::readsPrecede): then the delay outputs do not wait for the
//   matrix, and of the rest only the lattices, the dynamics units and the tone filters
//   depend on their own past. The stages: loop inputs (pre-delays), delay reads, the
//   lattice pair with the dynamics pair (one pass: the dynamics of a sample take the
//   lattice outputs of the sample before, so the two chains overlap), the tone filters
//   with the running values, the matrix into the delays, the mix.
//
// The schedules reorder only work that does not depend on each other; every value is
// formed by the same operations in the same order and precision, so both give the same
// bits. The running values, tone states and the input offset live here for the length
// of one process_audio call.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dsp/CUnitWIIRLattice.h"
#include "dsp/CUnitWIIRLatticePair.h"
#include "dsp/SmoothDelay.h"
#include "dsp/os2Distort.h"
#include "dsp/os2DistortPair.h"

namespace vx {

class FeedbackLoop {
public:
    using Lattice = usp::CUnitWIIRLattice<float, 101l>;
    // The longest control block stages() takes.
    static constexpr int max_stage_run = 64;
    // Up to this order the lattices and the dynamics units run in separate passes.
    static constexpr int short_lattice = 4;

    FeedbackLoop(SmoothDelay<float>& pre_left, SmoothDelay<float>& pre_right, SmoothDelay<float>& delay_left,
                 SmoothDelay<float>& delay_right, Lattice& lattice_left, Lattice& lattice_right,
                 os2Distort& dynamics_left, os2Distort& dynamics_right)
        : pre_l(pre_left), pre_r(pre_right), del_l(delay_left), del_r(delay_right), lat_l(lattice_left),
          lat_r(lattice_right), dyn_l(dynamics_left), dyn_r(dynamics_right), lattices(lattice_left, lattice_right),
          dynamics(dynamics_left, dynamics_right) {}

    FeedbackLoop(const FeedbackLoop&) = delete;
    FeedbackLoop& operator=(const FeedbackLoop&) = delete;

    // Samples [start, end) of the current call. When they begin a control block, after
    // that block's work: the run completes it with the lattices' coefficient updates. A
    // control block that a host call cuts short continues in the next call's first run.
    void run(int start, int end, bool begins_control_block = true) {
        if (begins_control_block) lattices.updateCoefficients();
        const int n = end - start;
        if (n <= max_stage_run && del_l.readsPrecede(n) && del_r.readsPrecede(n))
            stages(start, end);
        else
            samples(start, end);
    }

    void samples(int start, int end);
    void stages(int start, int end);

    // Set by the caller before the first run.
    bool pre_on_left = false;
    bool pre_on_right = false;
    const float* in_left = nullptr;
    const float* in_right = nullptr;
    float* out_left = nullptr;
    float* out_right = nullptr;

    // Running values and their increments per sample.
    float warp_l = 0.0f, warp_r = 0.0f;
    float fb_ll = 0.0f, fb_lr = 0.0f, fb_rl = 0.0f, fb_rr = 0.0f;
    float cut_l = 0.0f, cut_r = 0.0f, mix = 0.0f, out = 0.0f;
    float d_warp_l = 0.0f, d_warp_r = 0.0f;
    float d_ll = 0.0f, d_lr = 0.0f, d_rl = 0.0f, d_rr = 0.0f;
    float d_cut_l = 0.0f, d_cut_r = 0.0f, d_mix = 0.0f, d_out = 0.0f;

    // Tone filters: poles of the call, states.
    float pole_l = 0.0f, pole_r = 0.0f;
    float low_l = 0.0f, low_r = 0.0f, tone_l = 0.0f, tone_r = 0.0f;

    float input_offset = 1e-8f;

    // With `meter` set, the largest magnitude of each lattice output (the wet signal)
    // of the runs so far; only read, so the computed values stay the same.
    bool meter = false;
    float wet_peak_l = 0.0f, wet_peak_r = 0.0f;

private:
    // n delay reads, each after its glide step; a settled delay's steps change nothing.
    static void read_run(SmoothDelay<float>& line, float* out, int n) {
        if (line.settled()) {
            for (int j = 0; j < n; ++j) out[j] = line.tickRead();
        } else {
            for (int j = 0; j < n; ++j) {
                line.updateDelay();
                out[j] = line.tickRead();
            }
        }
    }

    // Output clip: values beyond +-2 become +-2 with their sign.
    static float clip_output(float o) {
        if (std::fabs(o) <= 2.0f) return o;
        return std::copysign(2.0f, o);
    }

    SmoothDelay<float>& pre_l;
    SmoothDelay<float>& pre_r;
    SmoothDelay<float>& del_l;
    SmoothDelay<float>& del_r;
    Lattice& lat_l;
    Lattice& lat_r;
    os2Distort& dyn_l;
    os2Distort& dyn_r;
    usp::CUnitWIIRLatticePair<float, 101l> lattices;
    usp::os2DistortPair dynamics;
};

inline void FeedbackLoop::samples(int start, int end) {
    for (int i = start; i < end; ++i) {
        const float in_l = in_left[i];
        const float in_r = in_right[i];

        float x_l = in_l;
        if (pre_on_left) {
            pre_l.updateDelay();
            x_l = pre_l.tick(in_l);
        }
        const float a_l = x_l + input_offset;
        float x_r = in_r;
        if (pre_on_right) {
            pre_r.updateDelay();
            x_r = pre_r.tick(in_r);
        }
        const float a_r = x_r + input_offset;

        del_l.updateDelay();
        del_r.updateDelay();

        // Dynamics on each lattice's output of the previous sample.
        const float c_l = dyn_l.Process(lat_l.lastOutput);
        const float c_r = dyn_r.Process(lat_r.lastOutput);

        cut_l += d_cut_l;
        cut_r += d_cut_r;
        fb_ll += d_ll;
        fb_lr += d_lr;
        fb_rl += d_rl;
        fb_rr += d_rr;

        // Tone filters: a first-order high-pass, then a one-pole low-pass set by Cutoff.
        low_l = (low_l - c_l) * pole_l + c_l;
        tone_l = tone_l + cut_l * ((c_l - low_l) - tone_l);
        low_r = (low_r - c_r) * pole_r + c_r;
        tone_r = tone_r + cut_r * ((c_r - low_r) - tone_r);

        warp_l += d_warp_l;
        warp_r += d_warp_r;
        mix += d_mix;
        out += d_out;

        // The matrix: the right delay takes the left lattice output of this sample.
        const float d_l = del_l.tick((tone_l * fb_ll + tone_r * fb_rl) + a_l);
        float y_l, y_r;
        lattices.tick(
            d_l, [&](float left_output) { return del_r.tick((tone_r * fb_rr + left_output * fb_lr) + a_r); }, y_l,
            y_r);
        if (meter) {
            wet_peak_l = std::max(wet_peak_l, std::fabs(y_l));
            wet_peak_r = std::max(wet_peak_r, std::fabs(y_r));
        }

        out_left[i] = clip_output(((y_l - in_l) * mix + in_l) * out);
        out_right[i] = clip_output(((y_r - in_r) * mix + in_r) * out);

        input_offset = -input_offset;
    }
}

inline void FeedbackLoop::stages(int start, int end) {
    const int n = end - start;
    const float* const in_l = in_left + start;
    const float* const in_r = in_right + start;
    float a_l[max_stage_run], a_r[max_stage_run];
    float d_l[max_stage_run], d_r[max_stage_run];
    float y_l[max_stage_run + 1], y_r[max_stage_run + 1];
    float c_l[max_stage_run], c_r[max_stage_run];
    float t_l[max_stage_run], t_r[max_stage_run];
    float g_ll[max_stage_run], g_lr[max_stage_run], g_rl[max_stage_run], g_rr[max_stage_run];
    float m[max_stage_run], o[max_stage_run];

    // Loop inputs, through the pre-delays; the offset alternates sample by sample.
    float offset = input_offset;
    for (int j = 0; j < n; ++j) {
        float x_l = in_l[j];
        if (pre_on_left) {
            pre_l.updateDelay();
            x_l = pre_l.tick(x_l);
        }
        float x_r = in_r[j];
        if (pre_on_right) {
            pre_r.updateDelay();
            x_r = pre_r.tick(x_r);
        }
        a_l[j] = x_l + offset;
        a_r[j] = x_r + offset;
        offset = -offset;
    }
    input_offset = offset;

    // Delay reads: everything they read was stored before this block.
    const std::int32_t write_l = del_l.writeIndex;
    const std::int32_t write_r = del_r.writeIndex;
    read_run(del_l, d_l, n);
    read_run(del_r, d_r, n);

    // Lattices, and the dynamics on each lattice's output of the sample before, in one
    // pass so that the two chains overlap; y[0] is each lattice's output before the
    // block, y[j + 1] that of sample j.
    y_l[0] = lat_l.lastOutput;
    y_r[0] = lat_r.lastOutput;
    usp::FloatPair ahead = lattices.beginRun();
    if (lat_l.order > short_lattice) {
        dynamics.process(
            n,
            [&](int j) {
                const usp::FloatPair previous = usp::FloatPair::load(y_l + j, y_r + j);
                lattices.tickBoth(d_l[j], d_r[j], ahead, y_l[j + 1], y_r[j + 1]);
                return previous;
            },
            [&](int j, usp::FloatPair c) { c.store(c_l + j, c_r + j); });
    } else {
        // A short lattice hides little behind its chain: the two passes one after the
        // other, each with all its values in registers.
        for (int j = 0; j < n; ++j) lattices.tickBoth(d_l[j], d_r[j], ahead, y_l[j + 1], y_r[j + 1]);
        dynamics.process(y_l, y_r, c_l, c_r, n);
    }
    lattices.endRun(ahead);
    if (meter) {
        for (int j = 1; j <= n; ++j) {
            wet_peak_l = std::max(wet_peak_l, std::fabs(y_l[j]));
            wet_peak_r = std::max(wet_peak_r, std::fabs(y_r[j]));
        }
    }

    // Running values, tone filters.
    for (int j = 0; j < n; ++j) {
        cut_l += d_cut_l;
        cut_r += d_cut_r;
        fb_ll += d_ll;
        fb_lr += d_lr;
        fb_rl += d_rl;
        fb_rr += d_rr;
        g_ll[j] = fb_ll;
        g_lr[j] = fb_lr;
        g_rl[j] = fb_rl;
        g_rr[j] = fb_rr;
        low_l = (low_l - c_l[j]) * pole_l + c_l[j];
        tone_l = tone_l + cut_l * ((c_l[j] - low_l) - tone_l);
        low_r = (low_r - c_r[j]) * pole_r + c_r[j];
        tone_r = tone_r + cut_r * ((c_r[j] - low_r) - tone_r);
        t_l[j] = tone_l;
        t_r[j] = tone_r;
        warp_l += d_warp_l;
        warp_r += d_warp_r;
        mix += d_mix;
        out += d_out;
        m[j] = mix;
        o[j] = out;
    }

    // The matrix into the delays.
    for (int j = 0; j < n; ++j) {
        del_l.store(write_l + j, (t_l[j] * g_ll[j] + t_r[j] * g_rl[j]) + a_l[j]);
        del_r.store(write_r + j, (t_r[j] * g_rr[j] + y_l[j + 1] * g_lr[j]) + a_r[j]);
    }

    // Mix.
    float* const o_l = out_left + start;
    float* const o_r = out_right + start;
    for (int j = 0; j < n; ++j) {
        const float dry_l = in_l[j];
        const float dry_r = in_r[j];
        o_l[j] = clip_output(((y_l[j + 1] - dry_l) * m[j] + dry_l) * o[j]);
        o_r[j] = clip_output(((y_r[j + 1] - dry_r) * m[j] + dry_r) * o[j]);
    }
}

}  // namespace vx
