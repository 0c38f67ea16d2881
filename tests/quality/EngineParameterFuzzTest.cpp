// Long renders through the engine in which every parameter takes a new, often hostile,
// value at every block: the output must stay finite and within the ±2 clip, at every
// sample rate and block size, while the coefficient clock keeps stepping the lattices
// through full-range bitmaps. Afterwards the engine must forget its hostile past: with
// sane parameters it must sound exactly like a fresh engine again. The clip turns a
// not-a-number into -2, so a state poisoned for good shows only there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/EffectTessivar.h"
#include "parameters/ParameterEntries.h"
#include "platform/bundle/BundleRegistry.h"
#include "tests/quality/OutputMonitor.h"
#include "tests/quality/ParameterScrambler.h"
#include "tests/support/QuietLatticeTest.h"

namespace {

using tsv::test::OutputMonitor;
using tsv::test::ParameterScrambler;

constexpr int kBlockSizes[] = {1, 7, 64, 512, 4096};
constexpr int kMaxBlock = 4096;

std::unique_ptr<vx::EffectTessivar> make_effect(unsigned long rate) {
    REGISTER_BUNDLE(TSV_RESOURCE_SOURCE_DIR);
    auto effect = std::make_unique<vx::EffectTessivar>();
    effect->set_sample_rate(rate);
    effect->init(2);
    return effect;
}

// Frames rendered at one block size: a quarter of a second, and at least 24 blocks.
int frames_for(unsigned long rate, int block) { return std::max(static_cast<int>(rate / 4), 24 * block); }

// Gives `effect` and a fresh engine the default program's values and bitmaps, the host's
// own rate and tempo, and a Step Time of four samples (a coefficient step in every
// control block, so that both step clocks run in lockstep from the same scan position),
// renders two seconds of quiet noise through both, and returns how far the last quarter
// second of the two outputs lies apart.
float distance_from_fresh_engine(vx::EffectTessivar& effect, unsigned long rate, ParameterScrambler& scrambler) {
    const auto fresh = make_effect(rate);
    effect.set_bitmap_path("#0", 0);
    effect.set_bitmap_path("#0", 1);
    for (vx::EffectTessivar* e : {&effect, fresh.get()}) {
        for (int p = 0; p < vx::EffectTessivar::parameter_count; ++p) e->set_parameter(p, fresh->get_parameter(p));
        e->set_parameter(vx::kStepTime, 4.0f / static_cast<float>(rate));
        vx::TimeInfo info;
        info.sample_rate = static_cast<double>(rate);
        e->set_time_info(info);
    }
    const int block = 512;
    const int total = static_cast<int>(2 * rate);
    std::vector<float> in[2], out[2], reference[2];
    for (auto* channels : {in, out, reference})
        for (int c = 0; c < 2; ++c) channels[c].assign(block, 0.0f);
    float worst = 0.0f;
    for (int start = 0; start < total; start += block) {
        const int n = std::min(block, total - start);
        for (int f = 0; f < n; ++f) {
            in[0][f] = 0.1f * scrambler.input_sample();
            in[1][f] = 0.1f * scrambler.input_sample();
        }
        const float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        float* references[2] = {reference[0].data(), reference[1].data()};
        effect.process_audio(inputs, outputs, n, 2);
        fresh->process_audio(inputs, references, n, 2);
        if (start < total - static_cast<int>(rate / 4)) continue;
        for (int c = 0; c < 2; ++c) {
            for (int f = 0; f < n; ++f) {
                const float d = std::fabs(out[c][f] - reference[c][f]);
                worst = std::isnan(d) ? INFINITY : std::max(worst, d);
            }
        }
    }
    return worst;
}

class EngineParameterFuzz : public tsv::test::QuietLatticeTest, public ::testing::WithParamInterface<unsigned long> {
protected:
    void SetUp() override {
        QuietLatticeTest::SetUp();
        rate = GetParam();
        effect = make_effect(rate);
        // Coefficient lines across the whole range: the left bitmap stretched to full
        // black and white (lines reaching -1 and 1, which the lattice must refuse), the
        // right one the stretched column differences of another image, close to noise.
        effect->do_bitmap_processing(true, 52);
        effect->set_bitmap_path("#3", 1);
        effect->do_bitmap_processing(false, 51);
        effect->do_bitmap_processing(false, 53);
        for (auto& channel : in) channel.assign(kMaxBlock, 0.0f);
        for (auto& channel : out) channel.assign(kMaxBlock, 0.0f);
    }

    void scramble(ParameterScrambler& scrambler) {
        for (int p = 0; p < vx::EffectTessivar::parameter_count; ++p) {
            const float value = p == vx::kStepTime ? scrambler.draw_step_time(static_cast<double>(rate))
                                               : scrambler.draw(effect->get_parameter_min(p), effect->get_parameter_max(p));
            effect->set_parameter(p, value);
        }
        if (scrambler.chance(0.2)) {
            vx::TimeInfo info;
            // A host may change its rate without re-creating the effect.
            const double factors[] = {1.0, 1.0, 1.0, 0.5, 2.0};
            info.sample_rate = static_cast<double>(rate) * factors[scrambler.below(5)];
            info.tempo = scrambler.draw_tempo();
            info.beat_position = scrambler.draw_beat();
            effect->set_time_info(info);
        }
    }

    void render(int frames, float amplitude, ParameterScrambler& scrambler) {
        for (int f = 0; f < frames; ++f) {
            in[0][f] = amplitude * scrambler.input_sample();
            in[1][f] = amplitude * scrambler.input_sample();
        }
        const float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        effect->process_audio(inputs, outputs, frames, 2);
    }

    unsigned long rate = 0;
    std::unique_ptr<vx::EffectTessivar> effect;
    std::vector<float> in[2], out[2];
};

TEST_P(EngineParameterFuzz, HostileParametersAtEveryBlockKeepTheOutputFiniteAndClipped) {
    ParameterScrambler scrambler(static_cast<std::uint32_t>(rate));
    OutputMonitor monitor;
    std::uint64_t frame = 0;
    for (int block : kBlockSizes) {
        SCOPED_TRACE(::testing::Message() << rate << " Hz, blocks of " << block);
        const int total = frames_for(rate, block);
        int blocks = 0, stepping_blocks = 0;
        for (int start = 0; start < total; start += block) {
            const int n = std::min(block, total - start);
            scramble(scrambler);
            const long steps_before = effect->get_step_counter();
            const float scan_before = effect->get_parameter(32);
            render(n, 1.0f, scrambler);
            ++blocks;
            if (effect->get_step_counter() != steps_before || effect->get_parameter(32) != scan_before)
                ++stepping_blocks;
            monitor.check(out[0].data(), n, frame, 0);
            monitor.check(out[1].data(), n, frame, 1);
            frame += n;
            for (int p = 0; p < vx::EffectTessivar::parameter_count; ++p) {
                const float v = effect->get_parameter(p);
                ASSERT_TRUE(v >= effect->get_parameter_min(p) && v <= effect->get_parameter_max(p))
                    << "parameter " << p << " holds " << v << " after block " << blocks;
            }
        }
        ASSERT_TRUE(monitor.clean()) << monitor.report();
        // The Step Times drawn make the clock fire at least every ten control blocks,
        // apart from the hostile ones. Control blocks follow the signal: calls shorter
        // than one share its chance to step.
        const int chances = std::min(blocks, (total + 7) / 8);
        EXPECT_GT(stepping_blocks, chances / 20) << stepping_blocks << " of " << blocks << " blocks stepped";
    }
    EXPECT_EQ(monitor.samples_checked(), 2 * frame);
}

TEST_P(EngineParameterFuzz, SaneParametersAfterTheFuzzSoundLikeAFreshEngine) {
    ParameterScrambler scrambler(static_cast<std::uint32_t>(rate) + 1u);
    for (int block : {7, 512}) {
        for (int start = 0, total = frames_for(rate, block); start < total; start += block) {
            scramble(scrambler);
            render(std::min(block, total - start), 1.0f, scrambler);
        }
    }
    const float distance = distance_from_fresh_engine(*effect, rate, scrambler);
    EXPECT_LT(distance, 1e-3f) << "left lattice output " << effect->lattice(0).lastOutput << ", right "
                               << effect->lattice(1).lastOutput;
}

// Settings inside every range can drive a lattice past the float range: default image 1
// at Filter Order 80 and Resonance 1 does within a few milliseconds. The effect must
// come back once the settings are tame again, not hold its output at the clip for ever.
using EngineLatticeOverflow = tsv::test::QuietLatticeTest;

TEST_F(EngineLatticeOverflow, TameSettingsAfterAnOverflowingFilterSoundLikeAFreshEngine) {
    constexpr unsigned long rate = 44100;
    const auto effect = make_effect(rate);
    effect->set_bitmap_path("#1", 0);
    effect->set_bitmap_path("#1", 1);
    effect->set_parameter(42, 80.0f);  // Filter Order
    effect->set_parameter(12, 1.0f);   // Resonance L
    effect->set_parameter(13, 1.0f);   // Resonance R
    effect->set_parameter(vx::kStepTime, 0.001f);
    ParameterScrambler scrambler(5);
    std::vector<float> in[2] = {std::vector<float>(512), std::vector<float>(512)};
    std::vector<float> out[2] = {std::vector<float>(512), std::vector<float>(512)};
    for (int b = 0; b < 20; ++b) {
        for (int f = 0; f < 512; ++f) {
            in[0][f] = 0.5f * scrambler.input_sample();
            in[1][f] = 0.5f * scrambler.input_sample();
        }
        const float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {out[0].data(), out[1].data()};
        effect->process_audio(inputs, outputs, 512, 2);
    }
    const float distance = distance_from_fresh_engine(*effect, rate, scrambler);
    EXPECT_LT(distance, 1e-3f) << "left lattice output " << effect->lattice(0).lastOutput << ", right "
                               << effect->lattice(1).lastOutput;
}

INSTANTIATE_TEST_SUITE_P(Rates, EngineParameterFuzz, ::testing::Values(22050ul, 44100ul, 96000ul, 192000ul),
                         [](const ::testing::TestParamInfo<unsigned long>& info) {
                             return std::to_string(info.param) + "Hz";
                         });

}  // namespace
