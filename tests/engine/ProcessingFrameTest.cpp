// The processing frame: delay path, matrix, mix, output gain, clip, ramps and control blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/os2Distort.h"
#include "tests/engine/EngineRig.h"

namespace {

using tsv::test::EngineRig;
using tsv::test::StereoSignal;

// At 8192 Hz every delay used here is an exact number of samples.
constexpr unsigned long kRate = 8192;
constexpr float seconds(float samples) { return samples / static_cast<float>(kRate); }
// The tone filter's high-pass pole at Cutoff 1: 0.98 at 44100 Hz, the same time constant
// in seconds at this rate.
const float kTonePole = static_cast<float>(std::pow(static_cast<double>(0.98f), 44100.0 / kRate));

using enum vx::ParameterIndex;

// A plain delay: wet only, unity gain, no feedback, both delays at 1000 samples.
class DelayPath : public ::testing::Test {
protected:
    DelayPath() : rig(kRate) {
        rig.set(kMix, 1.0f);
        rig.set(kOut, 1.0f);
        rig.set(kDelayL, seconds(1000));
        rig.set(kDelayR, seconds(1000));
    }

    // Lets the ramps and the delay glides settle.
    void warm_up(std::size_t frames = 4096) { rig.silence(frames); }

    static StereoSignal impulse(std::size_t frames, std::size_t at, bool left = true, bool right = false) {
        StereoSignal s(frames);
        if (left) s.left[at] = 1.0f;
        if (right) s.right[at] = 1.0f;
        return s;
    }

    // Every sample away from the listed positions is silent (up to the anti-denormal offset).
    static void expect_only(const std::vector<float>& out, const std::vector<std::pair<std::size_t, float>>& peaks,
                            float tolerance = 1e-6f) {
        std::vector<float> expected(out.size(), 0.0f);
        for (auto [at, value] : peaks) expected[at] = value;
        for (std::size_t i = 0; i < out.size(); ++i) {
            ASSERT_NEAR(out[i], expected[i], tolerance) << "sample " << i;
        }
    }

    EngineRig rig;
};

TEST_F(DelayPath, ImpulseLeavesAfterTheSettledDelay) {
    rig.set(kDelayR, seconds(600));
    warm_up();
    const StereoSignal out = rig.process(impulse(3000, 100, true, true));
    expect_only(out.left, {{1100, 1.0f}});
    expect_only(out.right, {{700, 1.0f}});
}

// A model of the loop from the units themselves: each channel's feedback tap is its loop
// output of the previous sample through a fresh dynamics unit and the tone filter; the
// lattices stay at rest (coefficients near 0 without steps) and pass their input.
class LoopModel {
public:
    LoopModel(int delay_left, int delay_right, float ll, float lr, float rl, float rr)
        : ring_l(static_cast<std::size_t>(delay_left), 0.0f),
          ring_r(static_cast<std::size_t>(delay_right), 0.0f),
          ll(ll), lr(lr), rl(rl), rr(rr) {
        for (os2Distort* unit : {&dyn_l, &dyn_r}) {
            unit->amount = 1e-8f;            // Sat at its minimum
            unit->threshold = 1.0f;          // 0 dB: no compression
            unit->thresholdLog = 0.0f;
            unit->thresholdDb = 0.0f;
            unit->attack = unit->release = 0.0f;
            unit->ratioFactor = 20.0f * std::log10(50.0f);
        }
    }

    // One sample; returns the two loop outputs.
    std::pair<float, float> tick(float in_l, float in_r) {
        const float c_l = dyn_l.Process(prev_l);
        const float c_r = dyn_r.Process(prev_r);
        low_l = (low_l - c_l) * kTonePole + c_l;
        tone_l = tone_l + ((c_l - low_l) - tone_l);
        low_r = (low_r - c_r) * kTonePole + c_r;
        tone_r = tone_r + ((c_r - low_r) - tone_r);
        const float y_l = through(ring_l, pos_l, (tone_l * ll + tone_r * rl) + in_l);
        const float y_r = through(ring_r, pos_r, (tone_r * rr + y_l * lr) + in_r);
        prev_l = y_l;
        prev_r = y_r;
        return {y_l, y_r};
    }

private:
    static float through(std::vector<float>& ring, std::size_t& pos, float x) {
        const float y = ring[pos];
        ring[pos] = x;
        pos = (pos + 1) % ring.size();
        return y;
    }

    os2Distort dyn_l, dyn_r;
    std::vector<float> ring_l, ring_r;
    std::size_t pos_l = 0, pos_r = 0;
    float ll, lr, rl, rr;
    float prev_l = 0, prev_r = 0, low_l = 0, low_r = 0, tone_l = 0, tone_r = 0;
};

TEST_F(DelayPath, EchoTrainRunsThroughTheLoopStages) {
    rig.set(kFeedbackLL, 0.5f);
    warm_up();
    const StereoSignal out = rig.process(impulse(4000, 0));
    // The feedback tap is the loop output of the previous sample: the second echo starts
    // 1001 samples after the first (then the dynamics stage lags by two samples and smooths,
    // and the tone filter's high-pass leaves a tail).
    for (std::size_t i = 0; i < 2001; ++i) {
        if (i != 1000) {
            ASSERT_NEAR(out.left[i], 0.0f, 1e-6f) << i;
        }
    }
    EXPECT_NEAR(out.left[1000], 1.0f, 1e-5f);
    EXPECT_GT(std::fabs(out.left[2001]), 1e-3f);
    LoopModel model(1000, 1000, 0.5f, 0.0f, 0.0f, 0.0f);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto [l, r] = model.tick(i == 0 ? 1.0f : 0.0f, 0.0f);
        ASSERT_NEAR(out.left[i], l, 1e-5f) << i;
        ASSERT_NEAR(out.right[i], r, 1e-5f) << i;
    }
    // The second echo peaks two samples after its onset, below half of the first: the
    // dynamics stage smooths it and the tone filter's high-pass takes its low part.
    for (std::size_t i = 2001; i < 2020; ++i) {
        if (i != 2003) {
            EXPECT_LT(std::fabs(out.left[i]), out.left[2003]) << i;
        }
    }
    EXPECT_LT(out.left[2003], 0.5f);
    EXPECT_GT(out.left[2003], 0.2f);
}

TEST_F(DelayPath, CrossFeedbackMatrixMatchesItsStages) {
    rig.set(kDelayR, seconds(700));
    rig.set(kFeedbackLL, 0.3f);
    rig.set(kFeedbackLR, 0.4f);
    rig.set(kFeedbackRL, -0.5f);
    rig.set(kFeedbackRR, 0.25f);
    warm_up();
    StereoSignal in = impulse(4000, 0, true, false);
    in.right[300] = -0.75f;
    const StereoSignal out = rig.process(in);
    LoopModel model(1000, 700, 0.3f, 0.4f, -0.5f, 0.25f);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto [l, r] = model.tick(in.left[i], in.right[i]);
        ASSERT_NEAR(out.left[i], l, 1e-5f) << i;
        ASSERT_NEAR(out.right[i], r, 1e-5f) << i;
    }
}

TEST_F(DelayPath, LeftToRightFeedbackIsTheSameSample) {
    // The right delay takes the left lattice output of the very same sample, before the
    // left dynamics and tone filter.
    rig.set(kFeedbackLR, 1.0f);
    warm_up();
    const StereoSignal out = rig.process(impulse(2500, 0));
    expect_only(out.left, {{1000, 1.0f}}, 1e-5f);
    expect_only(out.right, {{2000, 1.0f}}, 1e-5f);
}

TEST_F(DelayPath, MixZeroPassesTheInputExactly) {
    rig.set(kMix, 0.0f);
    rig.set(kFeedbackLL, 0.7f);
    warm_up(512);
    StereoSignal in(600);
    for (std::size_t i = 0; i < in.size(); ++i) {
        in.left[i] = std::sin(0.01f * static_cast<float>(i));
        in.right[i] = 0.5f - 0.001f * static_cast<float>(i);
    }
    const StereoSignal out = rig.process(in);
    for (std::size_t i = 0; i < in.size(); ++i) {
        ASSERT_EQ(out.left[i], in.left[i]) << i;
        ASSERT_EQ(out.right[i], in.right[i]) << i;
    }
}

TEST_F(DelayPath, OutputIsClippedAtTwo) {
    rig.set(kMix, 0.0f);
    warm_up(512);
    StereoSignal in(6);
    in.left = {3.0f, -7.5f, 1.99f, 2.0f, -2.0f, 1e30f};
    in.right = {-2.0001f, 2.0001f, -1.99f, 0.0f, 1e-30f, -1e30f};
    const StereoSignal out = rig.process(in);
    EXPECT_EQ(out.left, (std::vector<float>{2.0f, -2.0f, 1.99f, 2.0f, -2.0f, 2.0f}));
    EXPECT_EQ(out.right, (std::vector<float>{-2.0f, 2.0f, -1.99f, 0.0f, 1e-30f, -2.0f}));
}

TEST_F(DelayPath, OutputGainScalesTheMix) {
    rig.set(kMix, 0.25f);
    rig.set(kOut, 0.5f);
    warm_up(512);
    const StereoSignal out = rig.process(impulse(1200, 10));
    expect_only(out.left, {{10, 0.75f * 0.5f}, {1010, 0.25f * 0.5f}});
}

TEST_F(DelayPath, PreDelayFeedsTheLoopLateButNotTheDryPath) {
    rig.set(kMix, 0.5f);
    rig.set(kPreDelayL, seconds(1000));
    warm_up();
    StereoSignal out = rig.process(impulse(2500, 0, true, true));
    expect_only(out.left, {{0, 0.5f}, {2000, 0.5f}});
    expect_only(out.right, {{0, 0.5f}, {1000, 0.5f}});
}

TEST_F(DelayPath, PreDelaySwitchedOffKeepsItsContents) {
    rig.set(kPreDelayL, seconds(1000));
    warm_up();
    StereoSignal out = rig.process(impulse(500, 0));
    expect_only(out.left, {});
    // Off for 300 samples: the input goes straight into the main delay, the pre-delay is frozen.
    rig.set(kPreDelayL, 0.0f);
    out = rig.process(impulse(300, 100));
    expect_only(out.left, {});
    rig.set(kPreDelayL, seconds(1000));
    out = rig.process(StereoSignal(2000));
    // The direct impulse (main delay only) and the frozen one resuming its last 500 samples.
    expect_only(out.left, {{800, 1.0f}, {1500, 1.0f}});
}

TEST_F(DelayPath, GlideMovesTheDelayWithoutJumps) {
    // A linear input ramp turns the output into a readout of the current delay:
    // y[n] = x[n - D(n)] exactly, since the cubic interpolation is exact on lines.
    const auto ramp = [](std::size_t n) { return -1.5f + 1e-3f * static_cast<float>(n); };
    const auto delay_at = [&](const StereoSignal& out, std::size_t offset, std::size_t i) {
        return static_cast<double>(offset + i) - (static_cast<double>(out.left[i]) + 1.5) / 1e-3;
    };
    StereoSignal first(2048);
    for (std::size_t n = 0; n < first.size(); ++n) first.left[n] = ramp(n);
    rig.process(first, 2048);

    rig.set(kDelayL, seconds(1000.5f));
    StereoSignal second(512);
    for (std::size_t n = 0; n < second.size(); ++n) second.left[n] = ramp(2048 + n);
    StereoSignal out = rig.process(second);
    EXPECT_NEAR(delay_at(out, 2048, 0), 1000.2375, 2e-3);
    EXPECT_NEAR(delay_at(out, 2048, 1), 1000.481, 2e-3);
    EXPECT_NEAR(delay_at(out, 2048, 2), 1000.612, 2e-3);
    for (std::size_t i = 45; i < 512; ++i) ASSERT_NEAR(delay_at(out, 2048, i), 1000.5, 2e-3) << i;

    // A large change glides at the speed limit of 0.75 samples per sample.
    rig.set(kDelayL, seconds(5000));
    StereoSignal third(512);
    for (std::size_t n = 0; n < third.size(); ++n) third.left[n] = ramp(2560 + n);
    out = rig.process(third);
    for (std::size_t i = 0; i < 512; ++i) {
        ASSERT_NEAR(delay_at(out, 2560, i), 1000.5 + 0.75 * static_cast<double>(i + 1), 2e-3) << i;
    }
}

TEST_F(DelayPath, FractionalDelayInterpolates) {
    rig.set(kDelayL, seconds(10.5f));
    warm_up();
    const StereoSignal out = rig.process(impulse(64, 0));
    expect_only(out.left, {{9, -0.0625f}, {10, 0.5625f}, {11, 0.5625f}, {12, -0.0625f}});
}

TEST_F(DelayPath, ReversePlaysBackwardsInCrossfadedSegments) {
    const auto ramp = [](std::size_t n) { return -1.5f + 5e-4f * static_cast<float>(n); };
    StereoSignal in(2048 + 16 + 3000);
    for (std::size_t n = 0; n < in.size(); ++n) in.left[n] = ramp(n);
    const auto part = [&](std::size_t from, std::size_t count) {
        StereoSignal s(count);
        std::copy(in.left.begin() + from, in.left.begin() + from + count, s.left.begin());
        return s;
    };
    rig.process(part(0, 2048), 2048);
    // The cycle starts with the first sample of the block that switches reverse on, and
    // its segments run their full length across host blocks of any size.
    rig.set(kReverseL, 1.0f);
    const StereoSignal out = rig.process(part(2048, 3016), 100);

    const std::size_t t0 = 2048;
    const auto x = [&](std::size_t n) { return in.left[n]; };
    struct Tick { std::size_t k; float expected; };
    const float w = 0.51f;   // countdown 51 at tick 950
    const Tick ticks[] = {
        {1, x(t0)},                     // the head starts at the write position
        {2, x(t0 - 1)},                 // and runs backwards
        {500, x(t0 - 499)},
        {901, x(t0 - 900)},             // second head placed at the write position
        {950, (x(t0 - 949) - x(t0 + 851)) * w + x(t0 + 851)},
        {1001, x(t0 + 800)},            // second head alone, new segment of 1000 ticks
        {1500, x(t0 + 301)},
        {2001, x(t0 + 1800)},           // next head change
        {2500, x(t0 + 1301)},
    };
    for (const Tick& t : ticks) EXPECT_NEAR(out.left[t.k - 1], t.expected, 1e-6f) << "tick " << t.k;
}

TEST_F(DelayPath, ResetSilencesTheLoop) {
    rig.set(kFeedbackLL, 0.9f);
    warm_up();
    rig.process(impulse(500, 0));
    rig.effect->reset();
    rig.set(kMix, 1.0f);
    const StereoSignal out = rig.process(StereoSignal(4000));
    expect_only(out.left, {});
    expect_only(out.right, {});
}

// Mix 0, Out 1, constant input: the output is the running Out, which fades in from 0
// after a reset over 512 samples at 44100 Hz (the same time at every rate), whatever the
// length of the host's first call.
TEST(ProcessingFrame, FadeInAfterResetLastsAFixedTimeAtEveryBlockLength) {
    struct Case { unsigned long rate; int first_call; int ramp; };
    const Case cases[] = {{44100, 4, 512}, {44100, 4096, 512}, {44100, 1, 512}, {48000, 100, 557},
                          {96000, 3, 1115}, {8192, 4096, 95}};
    for (const Case& c : cases) {
        EngineRig rig(c.rate);
        rig.set(kMix, 0.0f);
        rig.set(kOut, 1.0f);
        StereoSignal in(3000);
        std::fill(in.left.begin(), in.left.end(), 1.0f);
        std::fill(in.right.begin(), in.right.end(), -1.0f);
        StereoSignal out = rig.process(in, c.first_call);
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, first call " << c.first_call);
        // Rising by 1 / ramp per sample, exactly 1 from the ramp's last sample on.
        for (int i = 0; i + 1 < c.ramp; ++i) {
            ASSERT_NEAR(out.left[i], (i + 1.0f) / c.ramp, 1e-5f) << i;
            ASSERT_LT(out.left[i], 1.0f) << i;
            ASSERT_EQ(out.right[i], -out.left[i]) << i;
        }
        EXPECT_NEAR(out.left[c.ramp - 1], 1.0f, 1e-5f);
        for (int i = c.ramp; i < 3000; ++i) ASSERT_EQ(out.left[i], 1.0f) << i;

        // After a reset it fades in again, the same way.
        rig.effect->reset();
        const StereoSignal again = rig.process(in, 512);
        for (int i = 0; i < 3000; ++i) ASSERT_EQ(again.left[i], out.left[i]) << i;
    }
}

TEST(ProcessingFrame, SignalIsCutIntoControlBlocksOfEight) {
    // Step Time 0 gives the clock its smallest increment; every control block adds
    // 8 * increment * 8 to the phase as it begins, with its first sample. A control
    // block that a call cuts short continues in the next call.
    struct Case { int calls; int frames; int control_blocks; };
    const Case cases[] = {{1, 0, 0},  {1, 1, 1},  {1, 7, 1},  {1, 8, 1},  {1, 9, 2},   {1, 13, 2},
                          {1, 16, 2}, {1, 17, 3}, {1, 512, 64}, {8, 1, 1}, {9, 1, 2},  {3, 3, 2},
                          {5, 13, 9}, {64, 8, 64}, {2, 0, 0}};
    const float per_block = 8.0f * static_cast<float>(1e-7) * 8.0f;
    for (const Case& c : cases) {
        EngineRig rig(44100);   // the smallest increment is 1e-7 there
        StereoSignal in(static_cast<std::size_t>(std::max(c.frames, 1)));
        const float* inputs[2] = {in.left.data(), in.right.data()};
        StereoSignal out(in.size());
        float* outputs[2] = {out.left.data(), out.right.data()};
        for (int k = 0; k < c.calls; ++k) rig.effect->process_audio(inputs, outputs, c.frames, 2);
        float expected = 0.0f;
        for (int k = 0; k < c.control_blocks; ++k) expected += per_block;
        EXPECT_EQ(rig.effect->get_step_phase(), expected) << c.calls << " calls of " << c.frames << " frames";
    }
}

TEST(ProcessingFrame, HostBlockLengthDoesNotChangeTheSignal) {
    const auto make = [] {
        auto rig = std::make_unique<EngineRig>(kRate);
        rig->set(kMix, 0.6f);
        rig->set(kDelayL, seconds(300));
        rig->set(kDelayR, seconds(200));
        rig->set(kFeedbackLL, 0.3f);
        rig->set(kFeedbackLR, 0.4f);
        rig->set(kFeedbackRL, -0.2f);
        rig->set(kFeedbackRR, 0.5f);
        rig->silence(2048);
        return rig;
    };
    StereoSignal in(1500);
    for (std::size_t i = 0; i < in.size(); ++i) {
        in.left[i] = (i % 97 == 0) ? 1.0f : 0.0f;
        in.right[i] = (i % 131 == 5) ? -0.5f : 0.0f;
    }
    auto whole = make();
    const StereoSignal reference = whole->process(in, 1500);

    auto cut = make();
    StereoSignal out(in.size());
    const int lengths[] = {13, 1, 8, 7, 1, 100, 3, 512, 9};
    std::size_t pos = 0;
    for (int k = 0; pos < in.size(); ++k) {
        const int n = std::min<int>(lengths[k % 9], static_cast<int>(in.size() - pos));
        const float* inputs[2] = {in.left.data() + pos, in.right.data() + pos};
        float* outputs[2] = {out.left.data() + pos, out.right.data() + pos};
        cut->effect->process_audio(inputs, outputs, n, 2);
        pos += static_cast<std::size_t>(n);
    }
    // Control blocks, ramps and the anti-denormal offset follow the signal: every bit
    // is the same.
    for (std::size_t i = 0; i < in.size(); ++i) {
        ASSERT_EQ(out.left[i], reference.left[i]) << i;
        ASSERT_EQ(out.right[i], reference.right[i]) << i;
    }
}

TEST(ProcessingFrame, EmptyBlockAppliesThePrologueOnly) {
    EngineRig rig(kRate);
    rig.set(kMix, 1.0f);
    rig.set(kOut, 1.0f);
    rig.set(kDelayL, seconds(1000));
    float sentinel_l[1] = {42.0f}, sentinel_r[1] = {43.0f};
    const float zero[1] = {0.0f};
    const float* inputs[2] = {zero, zero};
    float* outputs[2] = {sentinel_l, sentinel_r};
    rig.effect->process_audio(inputs, outputs, 0, 2);
    rig.effect->process_audio(inputs, outputs, -5, 2);
    EXPECT_EQ(sentinel_l[0], 42.0f);
    EXPECT_EQ(sentinel_r[0], 43.0f);
    EXPECT_EQ(rig.effect->get_step_phase(), 0.0f);

    // No ramp moved: the first real block still fades in from 0, as a fresh effect's.
    StereoSignal in(4);
    in.left = {1, 1, 1, 1};
    rig.set(kMix, 0.0f);
    EngineRig fresh(kRate);
    fresh.set(kMix, 0.0f);
    fresh.set(kOut, 1.0f);
    fresh.set(kDelayL, seconds(1000));
    const std::vector<float> faded = fresh.process(in).left;
    EXPECT_GT(faded[0], 0.0f);
    EXPECT_LT(faded[3], 0.1f);
    EXPECT_EQ(rig.process(in).left, faded);

    // A reverse switch given with an empty block starts the cycle there; the next block
    // plays on from it.
    rig.set(kMix, 1.0f);
    rig.silence(2048);
    rig.set(kReverseL, 1.0f);
    rig.effect->process_audio(inputs, outputs, 0, 2);
    StereoSignal ramp(8);
    for (std::size_t i = 0; i < 8; ++i) ramp.left[i] = 0.1f * static_cast<float>(i + 1);
    const StereoSignal out = rig.process(ramp);
    EXPECT_NEAR(out.left[0], 0.1f, 1e-6f);   // the reverse head starts at the write position
    EXPECT_NEAR(out.left[1], 0.0f, 1e-6f);   // and reads backwards into the silence before
}

}  // namespace
