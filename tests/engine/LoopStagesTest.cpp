// The stages inside the feedback loops: tone filter, dynamics settings, lattice smoothing,
// and the whole loop under extreme settings.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <png++/png.hpp>
#include <random>
#include <string>
#include <vector>

#include "bitmap/CPngBitmapHelper.h"
#include "dsp/FastLog10.h"
#include "tests/engine/EngineRig.h"

namespace {

using tsv::test::EngineRig;
using tsv::test::StereoSignal;

constexpr unsigned long kRate = 8192;
constexpr float seconds(float samples) { return samples / static_cast<float>(kRate); }

using enum vx::ParameterIndex;

TEST(LoopStages, CutoffAtItsMinimumSilencesTheLeftTap) {
    EngineRig rig(kRate);
    rig.set(kMix, 1.0f);
    rig.set(kDelayL, seconds(1000));
    rig.set(kDelayR, seconds(1000));
    rig.set(kCutoffL, 1e-8f);
    rig.set(kFeedbackLL, 1.0f);
    rig.set(kFeedbackLR, 1.0f);
    rig.silence(4096);
    StereoSignal in(3500);
    in.left[0] = 1.0f;
    const StereoSignal out = rig.process(in);
    // Nothing comes back through Feedback LL...
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i == 1000) continue;
        ASSERT_NEAR(out.left[i], 0.0f, 1e-6f) << i;
    }
    EXPECT_NEAR(out.left[1000], 1.0f, 1e-5f);
    // ...while the left lattice output still reaches the right delay.
    EXPECT_NEAR(out.right[2000], 1.0f, 1e-5f);
}

TEST(LoopStages, DynamicsSettingsFollowTheParameters) {
    EngineRig rig;
    rig.set(kSatL, 0.7f);
    rig.set(kSatR, 0.2f);
    rig.set(kRatioL, 1.0f);
    rig.set(kRatioR, 1000.0f);
    rig.set(kAttackL, 0.01f);
    rig.set(kReleaseR, 0.5f);
    rig.silence(64);
    const os2Distort& left = rig.effect->dynamics(0);
    const os2Distort& right = rig.effect->dynamics(1);
    EXPECT_EQ(left.amount, 0.7f);
    EXPECT_EQ(right.amount, 0.2f);
    EXPECT_EQ(left.ratioFactor, 0.0f);   // ratio 1: the compressor never acts
    EXPECT_FLOAT_EQ(right.ratioFactor, 60.0f);
    EXPECT_NEAR(left.attack, 0.998429f, 1e-6f);
    EXPECT_EQ(left.release, 0.0f);
    EXPECT_EQ(right.attack, 0.0f);
    EXPECT_EQ(right.release, rig.effect->calc_time_constant(0.5f));
    EXPECT_TRUE(left.oversample);
    EXPECT_TRUE(right.oversample);
    // Threshold 0 dB.
    EXPECT_EQ(left.thresholdDb, 0.0f);
    EXPECT_EQ(left.threshold, 1.0f);
    EXPECT_EQ(left.thresholdLog, fastLog10(1.0f));
}

TEST(LoopStages, ThresholdIsRecomputedOnlyWhenItChanges) {
    EngineRig rig;
    rig.set(kThresholdL, -30.0f);
    rig.silence(64);
    os2Distort& left = rig.effect->dynamics(0);
    EXPECT_EQ(left.thresholdDb, -30.0f);
    EXPECT_NEAR(left.threshold, 0.0316228f, 1e-6f);
    EXPECT_EQ(left.thresholdLog, fastLog10(left.threshold));
    EXPECT_NEAR(left.thresholdLog, -1.5004f, 1e-4f);

    // The same value again: the derived fields are left alone.
    left.threshold = 0.5f;
    left.thresholdLog = 0.25f;
    rig.set(kThresholdL, -30.0f);
    rig.silence(64);
    EXPECT_EQ(left.threshold, 0.5f);
    EXPECT_EQ(left.thresholdLog, 0.25f);
    // A new value: computed again.
    rig.set(kThresholdL, -20.0f);
    rig.silence(8);
    EXPECT_NEAR(left.threshold, 0.1f, 1e-7f);
    EXPECT_EQ(left.thresholdDb, -20.0f);
    EXPECT_EQ(rig.effect->dynamics(1).thresholdDb, 0.0f);
}

// The compressor's gain glides to its target over the same time at every rate: with
// Attack and Release 0 the detector follows at once, and only the gain's glide (0.95 of
// the distance per sample at 44.1 kHz) sets how long it takes.
TEST(LoopStages, CompressorGainGlidesOverTheSameTimeAtEveryRate) {
    const auto settle_ms = [](unsigned long rate) {
        EngineRig rig(rate);
        for (int index : {kFeedbackLL, kFeedbackLR, kFeedbackRL, kFeedbackRR}) rig.set(index, 0.0f);
        rig.set(kFilterSrcL, 1.0f);
        rig.set(kFilterSrcR, 1.0f);
        rig.set(kDelayL, 0.001f);
        rig.set(kThresholdL, -20.0f);
        rig.set(kRatioL, 20.0f);
        rig.set(kAttackL, 0.0f);
        rig.set(kReleaseL, 0.0f);
        rig.silence(rate / 10);
        StereoSignal step(1);
        step.left[0] = 0.5f;
        // The level reaches the compressor a Delay later; from there count until the gain
        // is within 1 % of where it settles.
        std::vector<float> gains;
        for (unsigned long i = 0; i < rate / 20; ++i) {
            rig.process(step, 1);
            gains.push_back(rig.effect->dynamics(0).gain);
        }
        const float settled = gains.back();
        std::size_t first_move = 0, within = 0;
        while (first_move < gains.size() && gains[first_move] > 0.999f) ++first_move;
        for (std::size_t i = gains.size(); i-- > 0;)
            if (std::fabs(gains[i] - settled) > 0.01f * (1.0f - settled)) {
                within = i + 1;
                break;
            }
        EXPECT_LT(settled, 0.5f) << rate;
        return 1000.0 * double(within - first_move) / double(rate);
    };
    const double reference = settle_ms(44100);
    EXPECT_GT(reference, 1.0);
    for (unsigned long rate : {48000ul, 96000ul}) EXPECT_NEAR(settle_ms(rate) / reference, 1.0, 0.1) << rate;
}

TEST(LoopStages, WarpAndResonanceMoveFivePercentPerControlBlock) {
    EngineRig rig;
    rig.set(kWarpL, 0.7f);
    rig.set(kResonanceR, 0.5f);
    rig.set(kTimeConstant, 0.2f);
    rig.silence(512);
    auto& left = rig.effect->lattice(0);
    auto& right = rig.effect->lattice(1);
    EXPECT_NEAR(left.glide, 1.0f - std::exp(0.2f * -15.0f), 1e-7f);
    EXPECT_NEAR(left.glide, 0.9502f, 1e-4f);
    left.warp = 0.2f;
    right.resonance = 0.9f;
    rig.silence(8);   // one control block, the running warp settled at 0.7
    EXPECT_FLOAT_EQ(left.warp, (0.2f - 0.7f) * 0.95f + 0.7f);
    EXPECT_FLOAT_EQ(right.resonance, (0.9f - 0.5f) * 0.95f + 0.5f);
    rig.silence(16);
    EXPECT_FLOAT_EQ(left.warp, ((0.225f - 0.7f) * 0.95f + 0.7f - 0.7f) * 0.95f + 0.7f);
}

TEST(LoopStages, ExtremeSettingsStayFiniteAndClipped) {
    struct Case { float feedback[4]; float order; float ratio; float threshold; float warp; };
    const Case cases[] = {
        {{1, 1, 1, 1}, 80, 1000, -60, 0.7f},
        {{-1, -1, -1, -1}, 80, 1000, -60, 0.7f},
        {{1, -1, 1, -1}, 2, 1, 0, 1.0f},
        {{1, 1, -1, 1}, 80, 1000, 0, 1.0f},
    };
    for (const Case& c : cases) {
        EngineRig rig;
        for (int p = 0; p < 4; ++p) rig.set(kFeedbackLL + p, c.feedback[p]);
        rig.set(kDelayL, 0.01f);
        rig.set(kDelayR, 0.013f);
        rig.set(kSatL, 1.0f);
        rig.set(kSatR, 1.0f);
        rig.set(kRatioL, c.ratio);
        rig.set(kRatioR, c.ratio);
        rig.set(kThresholdL, c.threshold);
        rig.set(kThresholdR, c.threshold);
        rig.set(kFilterOrder, c.order);
        rig.set(kWarpL, c.warp);
        rig.set(kWarpR, c.warp);
        rig.set(kStepTime, 0.01f);
        rig.set(kMix, 1.0f);
        rig.set(kOut, 1.0f);
        StereoSignal in(2 * 44100);
        unsigned seed = 99u;
        for (std::size_t i = 0; i < in.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            in.left[i] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
            in.right[i] = (i % 4410 < 20) ? 1.0f : 0.0f;
        }
        const StereoSignal out = rig.process(in, 441);
        for (std::size_t i = 0; i < out.size(); ++i) {
            ASSERT_TRUE(std::isfinite(out.left[i]) && std::fabs(out.left[i]) <= 2.0f) << i;
            ASSERT_TRUE(std::isfinite(out.right[i]) && std::fabs(out.right[i]) <= 2.0f) << i;
        }
        // The loop states stay finite too (a state that is not a number would pin the
        // output at the clip level).
        for (int ch = 0; ch < 2; ++ch) {
            EXPECT_TRUE(std::isfinite(rig.effect->lattice(ch).lastOutput));
            EXPECT_TRUE(std::isfinite(rig.effect->dynamics(ch).envelope));
            EXPECT_EQ(rig.effect->lattice(ch).order, static_cast<int>(c.order));
        }
        EXPECT_NE(rig.effect->get_parameter(32), 0.35f);   // the scan moved
    }
}

// With rough coefficient lines (a grey-noise image), full resonance and no smoothing
// the order-80 lattices run away within a second; the loop must stay finite, and once
// the settings are tame again it must come back without a reset.
TEST(LoopStages, RunawayLatticesRecoverWithoutReset) {
    EngineRig rig;
    vxfx::CPngBitmapHelper holder;
    auto image = std::make_unique<vxfx::RgbImage>(256, 80);
    std::mt19937 grey(7u);
    for (unsigned y = 0; y < 80; ++y)
        for (unsigned x = 0; x < 256; ++x) {
            const auto level = static_cast<png::byte>(grey() % 256);
            (*image)[y][x] = png::rgb_pixel(level, level, level);
        }
    holder.set_image(std::move(image));
    unsigned long width = 0, height = 0;
    const std::string noise_image = holder.get_image_base64(width, height);
    rig.effect->set_bitmap64(0, noise_image.c_str());
    rig.effect->set_bitmap64(1, noise_image.c_str());

    rig.set(kResonanceL, 0.9f);
    rig.set(kResonanceR, 0.9f);
    rig.set(kTimeConstant, 0.0f);
    rig.set(kFilterOrder, 80.0f);
    rig.set(kStepTime, 0.02f);
    for (int p = 0; p < 4; ++p) rig.set(kFeedbackLL + p, 0.9f);
    rig.set(kMix, 1.0f);
    rig.set(kOut, 1.0f);

    StereoSignal in(441);
    unsigned seed = 99u;
    auto next_input = [&] {
        for (std::size_t i = 0; i < in.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            in.left[i] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
            in.right[i] = 0.5f * in.left[i];
        }
    };
    auto expect_finite_loop = [&](int block) {
        for (int ch = 0; ch < 2; ++ch) {
            const auto& lattice = rig.effect->lattice(ch);
            for (int i = 0; i < lattice.capacity; ++i)
                ASSERT_TRUE(std::isfinite(lattice.stateA[i]) && std::isfinite(lattice.stateB[i])) << block << " " << ch;
            const os2Distort& dynamics = rig.effect->dynamics(ch);
            ASSERT_TRUE(std::isfinite(dynamics.envelope) && std::isfinite(dynamics.gain)) << block << " " << ch;
        }
    };

    for (int block = 0; block < 200; ++block) {   // 2 s
        next_input();
        rig.process(in);
        expect_finite_loop(block);
        if (HasFatalFailure()) return;
    }
    // The settings did drive the recursions away.
    EXPECT_GT(rig.effect->lattice(0).runawayCount + rig.effect->lattice(1).runawayCount, 0u);

    // Tame settings: once the delays have given back what they held (a second), the
    // wet signal is there and no longer held at the clip level.
    rig.set(kResonanceL, 0.3f);
    rig.set(kResonanceR, 0.3f);
    rig.set(kTimeConstant, 0.2f);
    for (int p = 0; p < 4; ++p) rig.set(kFeedbackLL + p, 0.0f);
    double energy = 0.0;
    for (int block = 0; block < 150; ++block) {
        next_input();
        const StereoSignal out = rig.process(in);
        expect_finite_loop(block);
        if (HasFatalFailure()) return;
        if (block < 100) continue;
        for (std::size_t i = 0; i < out.size(); ++i) {
            ASSERT_LT(std::fabs(out.left[i]), 2.0f) << block << " " << i;
            ASSERT_LT(std::fabs(out.right[i]), 2.0f) << block << " " << i;
            energy += static_cast<double>(out.left[i]) * out.left[i];
        }
    }
    EXPECT_GT(energy / (50.0 * 441.0), 1e-3);
}

}  // namespace
