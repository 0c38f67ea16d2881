// Host time record, sample rate, step times with tempo sync, the step clock and the
// attack/release time-constant cache.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "engine/SessionHelper.h"
#include "engine/SyncMultiplier.h"
#include "tests/engine/EngineRig.h"

namespace {

using tsv::test::EngineRig;
using tsv::test::StereoSignal;

using enum vx::ParameterIndex;

vx::TimeInfo time_at(double tempo, double rate = 44100.0) {
    vx::TimeInfo info;
    info.tempo = tempo;
    info.sample_rate = rate;
    return info;
}

TEST(Timing, FreshEngineKeepsTheDefaultRecord) {
    EngineRig rig(48000);
    const vx::TimeInfo& info = rig.effect->get_time_info();
    EXPECT_EQ(info.sample_rate, 44100.0);
    EXPECT_EQ(info.tempo, 120.0);
    EXPECT_EQ(info.beat_position, 0.0);
    EXPECT_EQ(info.time_sig_numerator, 4);
    EXPECT_EQ(info.time_sig_denominator, 4);
    EXPECT_EQ(rig.effect->get_sample_rate(), 48000u);
}

TEST(Timing, TimeInfoIsCopiedAndSetsTheSampleRate) {
    EngineRig rig;
    struct Case { double rate; unsigned long stored; };
    const Case cases[] = {
        {48000.7, 48000}, {96000.0, 96000}, {-5.0, 0}, {1e12, 4294967295ul},
        {std::numeric_limits<double>::quiet_NaN(), 0}, {22050.0, 22050},
    };
    for (const Case& c : cases) {
        vx::TimeInfo info = time_at(93.5, c.rate);
        info.beat_position = 17.25;
        rig.effect->set_time_info(info);
        EXPECT_EQ(rig.effect->get_sample_rate(), c.stored) << c.rate;
        EXPECT_EQ(rig.effect->get_time_info().tempo, 93.5);
        EXPECT_EQ(rig.effect->get_time_info().beat_position, 17.25);
    }
    rig.effect->set_sample_rate(4294967295ul);
    EXPECT_EQ(rig.effect->get_sample_rate(), 4294967295ul);
    rig.effect->set_sample_rate(48000);
    EXPECT_EQ(rig.effect->get_sample_rate(), 48000u);
}

TEST(Timing, StepTimeInSamplesFreeAndSynced) {
    struct Case { float seconds; bool sync; double tempo; float samples; };
    const Case cases[] = {
        {0.1f, false, 120, 4410.0f}, {0.0f, false, 120, 0.0f},    {4.0f, false, 120, 176400.0f},
        {0.1f, true, 120, 5512.5f},  {0.5f, true, 120, 22050.0f}, {1.0f, true, 120, 44100.0f},
        {0.0f, true, 120, 32.0f},    {0.2f, true, 90, 9187.5f},   {0.0001f, true, 6000, 32.0f},
    };
    for (const Case& c : cases) {
        EngineRig rig;
        vx::TimeInfo info = time_at(c.tempo);
        rig.effect->set_time_info(info);
        rig.set(kSyncScan, c.sync ? 1.0f : 0.0f);
        EXPECT_EQ(rig.effect->calculate_step_time(c.seconds, vx::StepTimeUnit::samples), c.samples)
            << c.seconds << " s, sync " << c.sync << ", " << c.tempo << " bpm";
    }
}

TEST(Timing, StepIncrementAndItsBounds) {
    struct Case { unsigned long rate; float seconds; bool sync; double tempo; float increment; };
    const Case cases[] = {
        {44100, 0.1f, false, 120, static_cast<float>(1.0 / 4409.0)},
        {44100, 0.0f, false, 120, static_cast<float>(1e-7)},          // the clock practically stops
        {44100, 0.0f, true, 120, static_cast<float>(1.0 / 31.0)},     // floor of 32 samples
        {8192, 2.0f / 8192.0f, false, 120, 1.0f},                     // S = 2
        {8192, 1.0f / 8192.0f, false, 120, 1.0f},                     // S = 1: infinite, taken as 1
        {44100, 0.1f, true, 0.0, 1.0f},                               // tempo 0: undefined, taken as 1
    };
    for (const Case& c : cases) {
        EngineRig rig(c.rate);
        vx::TimeInfo info = time_at(c.tempo, static_cast<double>(c.rate));
        rig.effect->set_time_info(info);
        rig.set(kSyncScan, c.sync ? 1.0f : 0.0f);
        rig.set(kStepTime, c.seconds);
        rig.effect->update_syncs();
        EXPECT_EQ(rig.effect->get_step_increment(), c.increment) << c.rate << " Hz, " << c.seconds << " s";
    }
}

TEST(Timing, SyncScanThatIsNotANumberMeansFreeTiming) {
    EngineRig rig;
    rig.set(kSyncScan, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(rig.effect->get_parameter(kSyncScan), 0.0f);
    EXPECT_EQ(rig.effect->calculate_step_time(0.1f, vx::StepTimeUnit::samples), 4410.0f);
}

TEST(Timing, StepClockTicksEverySixtyNineControlBlocksAtATenthOfASecond) {
    EngineRig rig;
    rig.set(kStepTime, 0.1f);
    rig.silence(68 * 8, 8);
    EXPECT_EQ(rig.effect->get_step_counter(), 0);
    EXPECT_GT(rig.effect->get_step_phase(), 0.98f);
    rig.silence(8, 8);
    EXPECT_EQ(rig.effect->get_step_counter(), 1);
    EXPECT_EQ(rig.effect->get_step_phase(), 0.0f);   // overshoot is dropped
    // Control blocks follow the signal, not the host's calls: host blocks of 13 step
    // every 552 samples too (steps at control blocks 68, 137, 206: samples 544, 1096, 1648).
    rig.silence(1096 - 552, 13);
    EXPECT_EQ(rig.effect->get_step_counter(), 1);
    rig.silence(1, 13);
    EXPECT_EQ(rig.effect->get_step_counter(), 2);
    rig.silence(1648 - 1097, 1);
    EXPECT_EQ(rig.effect->get_step_counter(), 2);
    rig.silence(1, 3);
    EXPECT_EQ(rig.effect->get_step_counter(), 3);
    rig.effect->reset();
    EXPECT_EQ(rig.effect->get_step_counter(), 0);
    EXPECT_EQ(rig.effect->get_step_phase(), 0.0f);
    EXPECT_EQ(rig.effect->get_step_increment(), 0.0f);
    rig.silence(552, 512);
    EXPECT_EQ(rig.effect->get_step_counter(), 1);
}

// Sync Scan at 120 beats per minute with Step Time 0.5 s: one beat per Step Time, eight
// steps per beat (each rounded up to whole control blocks: 345 of them, 2760 samples).
// Hosts of 441-frame blocks step at the same samples as hosts of 512.
TEST(Timing, SyncScanStaysOnTheBeatAtEveryBlockLength) {
    const auto steps_in_a_minute = [](int block) {
        EngineRig rig;
        rig.set(kSyncScan, 1.0f);
        rig.set(kStepTime, 0.5f);
        // No bitmap source: no scan wraps to restart the counter.
        rig.set(kFilterSrcL, 1.0f);
        rig.set(kFilterSrcR, 1.0f);
        rig.silence(60 * 44100, block);
        return rig.effect->get_step_counter();
    };
    const long reference = steps_in_a_minute(512);
    EXPECT_EQ(reference, 60 * 44100 / 2760);   // 958: eight per beat, two beats a second
    for (int block : {441, 7, 100, 1023}) EXPECT_EQ(steps_in_a_minute(block), reference) << block;
}

TEST(Timing, StepTimeZeroTakesAbout28Seconds) {
    // 8 * 1e-7 * 8 per control block, accumulated in single precision: 156500 control blocks
    // (the exact-arithmetic figure would be 156250), about 28.4 s at 44.1 kHz.
    EngineRig rig;
    rig.silence(156499 * 8, 4096);
    EXPECT_EQ(rig.effect->get_step_counter(), 0);
    rig.silence(8, 8);
    EXPECT_EQ(rig.effect->get_step_counter(), 1);
}

// The smallest increment is per sample: mapped to the rate, Step Time 0 steps after
// the same 28 seconds at every rate.
TEST(Timing, StepTimeZeroTakesAbout28SecondsAtEveryRate) {
    for (unsigned long rate : {22050ul, 96000ul}) {
        EngineRig rig(rate);
        rig.set(kFilterSrcL, 1.0f);
        rig.set(kFilterSrcR, 1.0f);
        rig.silence(static_cast<std::size_t>(27.5 * rate), 4096);
        EXPECT_EQ(rig.effect->get_step_counter(), 0) << rate;
        rig.silence(static_cast<std::size_t>(1.5 * rate), 4096);
        EXPECT_EQ(rig.effect->get_step_counter(), 1) << rate;
    }
}

TEST(Timing, TimeConstantsAreCachedPerParameterValue) {
    EngineRig rig;
    auto& e = *rig.effect;
    EXPECT_EQ(e.calc_time_constant(0.0f), 0.0f);
    EXPECT_NEAR(e.calc_time_constant(0.01f), 0.998429f, 1e-6f);

    // Attack 0 matches the cleared cache: coefficient 0 without computing.
    EXPECT_EQ(e.set_time_constant(kAttackL), 0.0f);

    e.set_parameter(kReleaseL, 0.01f);
    const float c = e.set_time_constant(kReleaseL);
    EXPECT_NEAR(c, 0.998429f, 1e-6f);
    // The same value is answered from the cache, even after a rate change.
    e.set_sample_rate(22050);
    EXPECT_EQ(e.set_time_constant(kReleaseL), c);
    // A new value is computed with the current rate.
    e.set_parameter(kReleaseL, 0.02f);
    EXPECT_EQ(e.set_time_constant(kReleaseL), e.calc_time_constant(0.02f));
    EXPECT_NEAR(e.set_time_constant(kReleaseL), c, 1e-6f);   // 0.02 s at 22050 Hz halves like 0.01 s at 44100
    // Reset clears the cache.
    e.set_parameter(kReleaseL, 0.01f);
    e.set_time_constant(kReleaseL);
    e.set_sample_rate(44100);
    e.reset();
    EXPECT_EQ(e.set_time_constant(kReleaseL), c);
    e.set_sample_rate(22050);
    e.reset();
    EXPECT_EQ(e.set_time_constant(kReleaseL), e.calc_time_constant(0.01f));
    EXPECT_NE(e.set_time_constant(kReleaseL), c);
    EXPECT_EQ(e.set_time_constant(55), 0.0f);
}

TEST(Timing, SyncMultiplierTable) {
    struct Case { int index; double multiplier; };
    const Case cases[] = {{0, 16}, {1, 16}, {2, 8}, {3, 4}, {4, 2}, {5, 1}, {-1, 16}, {6, 1}, {INT_MIN, 16}, {INT_MAX, 1}};
    for (const Case& c : cases) EXPECT_EQ(vx::get_sync_multiplier(c.index), c.multiplier) << c.index;
}

TEST(Timing, SessionSettingsGiveControlBlocksOfEight) {
    auto& a = vx::SessionHelper<int>::instance();
    auto& b = vx::SessionHelper<int>::instance();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a.settings().control_block_length, 8);
    EngineRig rig;
    EXPECT_EQ(rig.effect->get_control_block_length(), 8);
}

TEST(Timing, SyncDelayChangesNothing) {
    StereoSignal in(3000);
    for (std::size_t i = 0; i < in.size(); i += 250) in.left[i] = in.right[(i + 7) % in.size()] = 0.5f;
    StereoSignal outputs[2];
    for (int sync = 0; sync < 2; ++sync) {
        EngineRig rig;
        rig.set(kSyncDelay, static_cast<float>(sync));
        rig.set(6, 0.5f);
        rig.set(7, 0.3f);
        outputs[sync] = rig.process(in);
    }
    EXPECT_EQ(outputs[0].left, outputs[1].left);
    EXPECT_EQ(outputs[0].right, outputs[1].right);
}

}  // namespace
