// The engine's output, sample for sample, against hashes recorded from the reference
// build of the processing (tests/engine/data/bit-identity.txt). Any change to how the
// loop is scheduled (block paths, paired or stage-wise passes) must leave every bit of
// every output sample and of the units' final states as it was.
//
// The table covers both sides of every branch the scheduling can take: loop delays
// shorter and longer than a control block and a host block, delays gliding across that
// limit, reverse playback, pre-delays switched on and off, every filter source, orders
// 2 to 80, an instant coefficient glide, the dynamics units compressing and saturating,
// bitmaps changed between blocks, programs chosen while playing, three sample rates and
// host blocks of 1 to 4096.
//
// To record the hashes anew (only after a deliberate change of the arithmetic), run the
// test with TSV_BIT_IDENTITY_RECORD=<file>: it writes the lines it computed there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/EngineRig.h"

#ifndef TSV_BIT_IDENTITY_FIXTURE
#error "TSV_BIT_IDENTITY_FIXTURE must name the recorded hashes"
#endif

namespace {

using tsv::test::EngineRig;
using tsv::test::StereoSignal;

using enum vx::ParameterIndex;

struct Setting {
    int index;
    float value;
};

// Something the host or the editor does before host block `block`.
struct Event {
    enum Kind { parameter, bitmap_operation, bitmap_path, reset, program } kind;
    int block;
    int index = 0;        // parameter index, bitmap operation code, or channel
    float value = 0.0f;   // parameter value; for a bitmap operation non-zero means left
    const char* path = "";
};

Event param(int block, int index, float value) { return {Event::parameter, block, index, value}; }
Event operation(int block, bool left, int code) { return {Event::bitmap_operation, block, code, left ? 1.0f : 0.0f}; }
Event image(int block, int channel, const char* path) { return {Event::bitmap_path, block, channel, 0.0f, path}; }
Event restart(int block) { return {Event::reset, block}; }
// A program chosen: the values playing, with Filter Order `order`, Warp L 0.4 and image 1
// on the left, in slot 5.
Event switch_program(int block, float order) { return {Event::program, block, 5, order}; }

struct Scenario {
    const char* name;
    unsigned long rate;
    int block;
    int frames;
    std::vector<Setting> settings;
    std::vector<Event> events = {};
};

// A loop that feeds back on every path, so that every stage's output reaches the output.
std::vector<Setting> loop(float delay_l, float delay_r, float order, std::vector<Setting> more = {}) {
    std::vector<Setting> s = {
        {kDelayL, delay_l},   {kDelayR, delay_r},   {kFeedbackLL, 0.45f}, {kFeedbackLR, 0.3f},
        {kFeedbackRL, -0.25f}, {kFeedbackRR, 0.4f}, {kFilterOrder, order}, {kStepTime, 0.02f},
        {kMix, 0.7f},         {kOut, 0.9f},
    };
    s.insert(s.end(), more.begin(), more.end());
    return s;
}

const std::vector<Setting> kDynamics = {
    {kSatL, 0.9f},        {kSatR, 0.6f},     {kThresholdL, -30.0f}, {kThresholdR, -18.0f},
    {kRatioL, 4.0f},      {kRatioR, 1000.0f}, {kAttackL, 0.001f},   {kAttackR, 0.01f},
    {kReleaseL, 0.05f},   {kReleaseR, 0.2f},
};

std::vector<Scenario> scenarios() {
    // Delays as seconds for a number of samples at a rate.
    const auto at = [](float samples, unsigned long rate) { return samples / static_cast<float>(rate); };
    std::vector<Setting> dynamics_loop = loop(0.011f, 0.017f, 15.0f, kDynamics);
    dynamics_loop.push_back({kFeedbackLL, 0.9f});
    dynamics_loop.push_back({kFeedbackRR, -0.85f});
    return {
        // Loop delays far beyond a control block and a host block.
        {"long_delays_order2_44k_b512", 44100, 512, 11025, loop(0.05f, 0.07f, 2.0f)},
        {"long_delays_order15_22k_b4096", 22050, 4096, 11025, loop(0.3f, 0.21f, 15.0f)},
        // Shorter than a control block: every sample's read follows the write before it.
        {"short_delays_order2_44k_b37", 44100, 37, 8820, loop(at(2.3f, 44100), at(6.6f, 44100), 2.0f)},
        {"zero_delays_order15_96k_b512", 96000, 512, 9600, loop(0.0f, 0.0f, 15.0f)},
        // Around the smallest delay whose reads all precede a control block.
        {"delays_near_block_44k_b1", 44100, 1, 3000, loop(at(9.5f, 44100), at(12.0f, 44100), 15.0f)},
        {"delays_near_block_22k_b37", 22050, 37, 4410, loop(at(11.0f, 22050), at(18.25f, 22050), 2.0f),
         {param(30, kDelayL, at(10.0f, 22050)), param(60, kDelayR, at(13.0f, 22050))}},
        // Gliding up from a short delay, then down through the limit and back up.
        {"glide_across_limit_44k_b512", 44100, 512, 22050, loop(at(4.0f, 44100), at(30.0f, 44100), 15.0f),
         {param(3, kDelayL, 0.03f), param(3, kDelayR, at(3.0f, 44100)), param(20, kDelayL, at(2.0f, 44100)),
          param(30, kDelayR, 0.01f), param(34, kDelayL, 0.02f)}},
        {"glide_small_steps_96k_b37", 96000, 37, 9600, loop(at(40.0f, 96000), at(20.5f, 96000), 2.0f),
         {param(40, kDelayL, at(40.3f, 96000)), param(80, kDelayR, at(14.0f, 96000)),
          param(160, kDelayL, at(16.0f, 96000))}},
        // Reverse playback: one segment shorter than the host block, one longer; switched
        // off again, the read position goes back behind the writer.
        {"reverse_44k_b4096", 44100, 4096, 16384,
         loop(0.005f, 0.2f, 15.0f, {{kReverseL, 1.0f}, {kReverseR, 1.0f}}),
         {param(2, kReverseL, 0.0f), param(3, kReverseR, 0.0f)}},
        {"reverse_22k_b37", 22050, 37, 6615, loop(0.004f, 0.03f, 2.0f, {{kReverseL, 1.0f}}),
         {param(60, kReverseR, 1.0f), param(120, kReverseL, 0.0f)}},
        // Pre-delays, switched off and on again, and changed while they run.
        {"pre_delays_96k_b37", 96000, 37, 9600,
         loop(0.02f, 0.013f, 15.0f, {{kPreDelayL, 0.01f}, {kPreDelayR, 0.0031f}}),
         {param(60, kPreDelayL, 0.0f), param(120, kPreDelayL, 0.004f), param(150, kPreDelayR, 0.02f)}},
        {"pre_delays_44k_b1", 44100, 1, 3000, loop(at(100.0f, 44100), at(7.0f, 44100), 2.0f, {{kPreDelayL, 0.001f}}),
         {param(1500, kPreDelayR, 0.0005f)}},
        // Every filter source on either side.
        {"sources_L1_R1_44k_b512", 44100, 512, 8192, loop(0.02f, 0.03f, 15.0f, {{kFilterSrcL, 1.0f}, {kFilterSrcR, 1.0f}})},
        {"sources_L0_R2_22k_b512", 22050, 512, 8192, loop(0.02f, 0.03f, 15.0f, {{kFilterSrcR, 2.0f}})},
        {"sources_L2_R3_96k_b4096", 96000, 4096, 12288, loop(0.02f, 0.03f, 40.0f, {{kFilterSrcL, 2.0f}, {kFilterSrcR, 3.0f}})},
        {"sources_switching_44k_b37", 44100, 37, 8880, loop(0.01f, 0.015f, 15.0f),
         {param(40, kFilterSrcL, 1.0f), param(80, kFilterSrcR, 2.0f), param(120, kFilterSrcL, 0.0f),
          param(160, kFilterSrcR, 3.0f), param(200, kFilterSrcL, 2.0f)}},
        // Orders 15, 40 and 80 with coefficients that jump to their targets.
        {"order15_instant_glide_44k_b37", 44100, 37, 8880, loop(0.01f, 0.012f, 15.0f, {{kTimeConstant, 0.0f}})},
        {"order40_instant_glide_22k_b512", 22050, 512, 8192, loop(0.04f, 0.01f, 40.0f, {{kTimeConstant, 0.0f}, {kOut, 0.1f}})},
        {"order80_instant_glide_96k_b4096", 96000, 4096, 12288, loop(0.01f, 0.02f, 80.0f, {{kTimeConstant, 0.0f}, {kOut, 0.02f}})},
        {"order80_44k_b1", 44100, 1, 2000, loop(0.005f, 0.002f, 80.0f)},
        // Orders that change between blocks, and unequal warps and resonances.
        {"order_changes_44k_b512", 44100, 512, 16384,
         loop(0.02f, 0.004f, 2.0f, {{kWarpR, 0.2f}, {kResonanceL, 0.9f}, {kOut, 0.1f}}),
         {param(6, kFilterOrder, 80.0f), param(12, kFilterOrder, 40.0f), param(18, kFilterOrder, 15.0f),
          param(24, kFilterOrder, 2.0f), param(28, kFilterOrder, 80.0f)}},
        // Compression and saturation in both loops, hard against the clip.
        {"dynamics_44k_b512", 44100, 512, 11025, dynamics_loop},
        {"dynamics_22k_b1", 22050, 1, 3000, loop(at(3.0f, 22050), 0.01f, 2.0f, kDynamics)},
        {"dynamics_96k_b37", 96000, 37, 9620, dynamics_loop,
         {param(100, kThresholdL, -6.0f), param(150, kRatioR, 1.0f), param(200, kAttackL, 0.0f)}},
        // Bitmap changes between blocks, and running values moved mid-render.
        {"bitmaps_and_ramps_44k_b512", 44100, 512, 16384, loop(0.015f, 0.025f, 40.0f, {{kStepTime, 0.005f}}),
         {operation(4, true, 54), operation(8, false, 100), image(12, 1, "#1"), operation(16, true, 102),
          image(20, 0, "#0"), param(6, kWarpL, 0.1f), param(10, kCutoffR, 0.3f), param(14, kMix, 0.2f),
          param(18, kOut, 0.5f), param(22, kFeedbackLR, -0.6f), param(26, kResonanceR, 0.99f)}},
        {"bitmaps_22k_b37", 22050, 37, 7400, loop(0.008f, 0.005f, 15.0f, {{kStepTime, 0.003f}}),
         {operation(50, false, 54), operation(100, true, 101), operation(150, true, 52)}},
        // A reset in the middle of a render.
        {"reset_44k_b37", 44100, 37, 7400, loop(0.02f, 0.006f, 15.0f), {restart(100)}},
        // Programs chosen while the effect plays: the filters step at once.
        {"program_switches_44k_b512", 44100, 512, 16384, loop(0.015f, 0.025f, 15.0f, {{kStepTime, 0.05f}}),
         {switch_program(8, 40.0f), switch_program(20, 6.0f)}},
    };
}

// Deterministic stereo test signal: noise bursts and clicks on the left, a sine with
// noise on the right, with silent stretches so that tails ring out.
StereoSignal input_signal(int frames) {
    StereoSignal in(static_cast<std::size_t>(frames));
    std::uint32_t seed = 0x2545F491u;
    for (int i = 0; i < frames; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float noise = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        const bool burst = (i / 1500) % 3 != 2;
        in.left[i] = (burst ? 0.8f * noise : 0.0f) + (i % 977 == 0 ? 0.9f : 0.0f);
        in.right[i] = burst ? 0.4f * std::sin(0.021f * static_cast<float>(i)) + 0.1f * noise : 0.0f;
    }
    return in;
}

class Fnv64 {
public:
    void add(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value_ ^= p[i];
            value_ *= 0x100000001b3ull;
        }
    }
    void add(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        add(&bits, sizeof bits);
    }
    void add(double v) { add(&v, sizeof v); }
    template <typename I>
    void add_integer(I v) {
        const std::int64_t wide = static_cast<std::int64_t>(v);
        add(&wide, sizeof wide);
    }
    std::string hex() const {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value_));
        return text;
    }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ull;
};

// What the effect lets a test read of its units after a render.
void add_final_state(Fnv64& h, vx::EffectTessivar& effect) {
    for (int c = 0; c < 2; ++c) {
        const vx::EffectTessivar::Lattice& l = effect.lattice(c);
        h.add_integer(l.order);
        h.add_integer(l.capacity);
        h.add_integer(l.stateToggle);
        for (float v : {l.warp, l.resonance, l.glide, l.allpassGain, l.loopGain, l.denormalOffset, l.lastOutput})
            h.add(v);
        for (std::int32_t i = 0; i < l.capacity; ++i) {
            h.add(l.targetCoefficients[i]);
            h.add(l.coefficients[i]);
            h.add(l.stateA[i]);
            h.add(l.stateB[i]);
        }
        const os2Distort& d = effect.dynamics(c);
        for (float v : {d.amount, d.threshold, d.thresholdLog, d.attack, d.release, d.ratioFactor, d.gain,
                        d.offset, d.envelope, d.history[0], d.history[1], d.history[2], d.history[3]})
            h.add(v);
        h.add(d.filter->dither);
        h.add_integer(d.filter->writeIndex);
        for (std::int32_t i = 0; i < d.filter->size; ++i) h.add(d.filter->buffer[i]);
    }
    h.add_integer(effect.get_step_counter());
    h.add(effect.get_step_phase());
    h.add(effect.get_parameter(32));
    h.add(effect.get_parameter(37));
}

struct Hashes {
    std::string output;
    std::string state;
};

// The scenario's output and final state, rendered in host calls whose lengths cycle
// through `calls` (the scenario's own block length when empty). The events of the
// scenario happen at the sample where its own block of that number begins; a host
// delivers them between calls, so a call also ends there.
struct Render {
    StereoSignal out;
    std::unique_ptr<EngineRig> rig;
};

Render render_in_calls(const Scenario& s, const std::vector<int>& calls = {}) {
    Render r{StereoSignal(static_cast<std::size_t>(s.frames)), std::make_unique<EngineRig>(s.rate)};
    EngineRig& rig = *r.rig;
    for (const Setting& setting : s.settings) rig.set(setting.index, setting.value);
    const StereoSignal in = input_signal(s.frames);
    std::size_t next_call = 0;
    for (int start = 0; start < s.frames;) {
        int end = std::min(s.frames, start + (calls.empty() ? s.block : calls[next_call++ % calls.size()]));
        for (const Event& e : s.events) {
            const int at = e.block * s.block;
            if (at == start) {
                switch (e.kind) {
                    case Event::parameter: rig.set(e.index, e.value); break;
                    case Event::bitmap_operation: rig.effect->do_bitmap_processing(e.value != 0.0f, e.index); break;
                    case Event::bitmap_path: rig.effect->set_bitmap_path(e.path, e.index); break;
                    case Event::reset: rig.effect->reset(); break;
                    case Event::program: {
                        vx::EffectTessivar::Program& p = rig.effect->program(e.index);
                        for (int i = 0; i < vx::EffectTessivar::parameter_count; ++i) p.values[i] = rig.effect->get_parameter(i);
                        p.values[kFilterOrder] = e.value;
                        p.values[kWarpL] = 0.4f;
                        p.set_b64BitmapString(true, "#1");
                        rig.effect->set_program(e.index);
                        break;
                    }
                }
            } else if (at > start && at < end) {
                end = at;
            }
        }
        const float* inputs[2] = {in.left.data() + start, in.right.data() + start};
        float* outputs[2] = {r.out.left.data() + start, r.out.right.data() + start};
        rig.effect->process_audio(inputs, outputs, end - start, 2);
        start = end;
    }
    return r;
}

Hashes render(const Scenario& s) {
    const Render r = render_in_calls(s);
    Fnv64 output;
    for (std::size_t i = 0; i < r.out.size(); ++i) {
        output.add(r.out.left[i]);
        output.add(r.out.right[i]);
    }
    Fnv64 state;
    add_final_state(state, *r.rig->effect);
    return {output.hex(), state.hex()};
}

std::map<std::string, Hashes> recorded() {
    std::map<std::string, Hashes> table;
    std::ifstream file(TSV_BIT_IDENTITY_FIXTURE);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name;
        Hashes h;
        if (fields >> name >> h.output >> h.state) table[name] = h;
    }
    return table;
}

TEST(BitIdentity, EveryScenarioRendersAsRecorded) {
    const std::map<std::string, Hashes> expected = recorded();
    const char* record = std::getenv("TSV_BIT_IDENTITY_RECORD");
    std::ofstream recording;
    if (record != nullptr) recording.open(record);

    for (const Scenario& s : scenarios()) {
        const Hashes got = render(s);
        if (recording) recording << s.name << ' ' << got.output << ' ' << got.state << '\n';
        const auto it = expected.find(s.name);
        if (it == expected.end()) {
            ADD_FAILURE() << s.name << ": not recorded in " << TSV_BIT_IDENTITY_FIXTURE << "; computed "
                          << got.output << ' ' << got.state;
            continue;
        }
        EXPECT_EQ(got.output, it->second.output) << s.name << ": output differs";
        EXPECT_EQ(got.state, it->second.state) << s.name << ": final state differs";
    }
}

}  // namespace

namespace {

// Every scenario, cut into the calls of other hosts, renders what blocks of 512 render:
// the control blocks, the ramps, the step clock and the anti-denormal offset follow the
// signal, not the calls. Every sample and the units' final state are bit-identical.
TEST(BitIdentity, EveryScenarioRendersTheSameInTheCallsOfEveryHost) {
    const std::vector<std::vector<int>> hosts = {{1}, {3}, {7}, {64}, {100}, {441}, {1023}, {4096}, {500, 12}};
    for (const Scenario& s : scenarios()) {
        const Render reference = render_in_calls(s, {512});
        Fnv64 reference_state;
        add_final_state(reference_state, *reference.rig->effect);
        for (const std::vector<int>& calls : hosts) {
            SCOPED_TRACE(testing::Message() << s.name << ", calls of " << calls[0] << (calls.size() > 1 ? "+12" : ""));
            const Render r = render_in_calls(s, calls);
            double worst = 0.0;
            std::size_t first_difference = r.out.size();
            for (std::size_t i = 0; i < r.out.size(); ++i) {
                const double d = std::max(std::fabs(double(r.out.left[i]) - reference.out.left[i]),
                                          std::fabs(double(r.out.right[i]) - reference.out.right[i]));
                if (d > 0.0 && first_difference == r.out.size()) first_difference = i;
                worst = std::max(worst, d);
            }
            EXPECT_EQ(worst, 0.0) << "first difference at sample " << first_difference;
            Fnv64 state;
            add_final_state(state, *r.rig->effect);
            EXPECT_EQ(state.hex(), reference_state.hex()) << "final state differs";
        }
    }
}

}  // namespace
