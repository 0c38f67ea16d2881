// Where the main delay lines start and which delay they aim at: placed at their
// targets before the first block (the host shell's first render), and the targets of
// Sync Delay on the host's sixteenth-note grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "tests/engine/EngineRig.h"

namespace tsv::test {
namespace {

using enum vx::ParameterIndex;

// Where echoes start on the left channel after `from`: the first sample above a small
// level of each group of such samples (the interpolation spreads one impulse over a
// few samples while a delay moves).
std::vector<std::size_t> echoes(const StereoSignal& out, std::size_t from) {
    std::vector<std::size_t> at;
    for (std::size_t i = from; i < out.size(); ++i)
        if (std::fabs(out.left[i]) > 1e-3f && (at.empty() || i > at.back() + 20)) at.push_back(i);
    return at;
}

StereoSignal two_impulses(std::size_t frames) {
    StereoSignal in(frames);
    in.left[0] = in.right[0] = 0.8f;
    in.left[100] = in.right[100] = 0.8f;
    return in;
}

void set_tempo(vx::EffectTessivar& effect, double rate, double bpm) {
    vx::TimeInfo info;
    info.sample_rate = rate;
    info.tempo = bpm;
    effect.set_time_info(info);
}

// Two impulses 100 samples apart come back 1.5 s (12000 samples) later, 100 samples
// apart: on time and at pitch. Without the placement the line glides from 1000
// samples, as process_audio has always done: the first echoes come after half a
// second, at a quarter of the speed.
TEST(DelayStart, PlacedLinesEchoOnTimeAndAtPitch) {
    for (bool placed : {true, false}) {
        EngineRig rig(8000);
        rig.set(kDelayL, 1.5f);
        rig.set(kDelayR, 1.5f);
        rig.set(kMix, 1.0f);
        if (placed) rig.effect->place_delay_lines();
        const std::vector<std::size_t> at = echoes(rig.process(two_impulses(13000)), 200);
        if (placed) {
            EXPECT_EQ(at, (std::vector<std::size_t>{12000, 12100}));
        } else {
            ASSERT_EQ(at.size(), 2u);
            EXPECT_NEAR(static_cast<double>(at[0]), 4000.0, 8.0);
            EXPECT_NEAR(static_cast<double>(at[1] - at[0]), 400.0, 4.0);
        }
    }
}

// After the start every change glides: impulses 100 samples apart in the line when
// Delay L moves from 0.25 s to 0.75 s come out during the glide, 400 samples apart.
TEST(DelayStart, LaterChangesStillGlide) {
    EngineRig rig(8000);
    rig.set(kDelayL, 0.25f);
    rig.set(kMix, 1.0f);
    rig.effect->place_delay_lines();
    StereoSignal in(1000);
    in.left[0] = in.left[100] = 0.8f;
    rig.process(in);
    rig.set(kDelayL, 0.75f);
    const std::vector<std::size_t> at = echoes(rig.silence(8000), 0);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_NEAR(static_cast<double>(at[1] - at[0]), 400.0, 4.0);
}

// Delay targets in samples with Sync Delay on: the nearest sixteenth note of the
// host's tempo, within the 4 s range; off, or without a usable tempo, the plain time.
TEST(SyncDelay, RoundsToTheNearestSixteenthNote) {
    struct Case {
        const char* what;
        float sync;
        double bpm;
        float seconds;
        float samples;  // expected target at 48 kHz
    };
    // At 120 BPM a sixteenth note is 0.125 s = 6000 samples.
    const Case cases[] = {
        {"off keeps the time", 0.0f, 120.0, 0.3f, 0.3f * 48000.0f},
        {"down to 2 sixteenths", 1.0f, 120.0, 0.3f, 12000.0f},
        {"up to 3 sixteenths", 1.0f, 120.0, 0.33f, 18000.0f},
        {"a dotted eighth stays", 1.0f, 120.0, 0.375f, 18000.0f},
        {"90 BPM: 1/6 s notes", 1.0f, 90.0, 0.3f, 16000.0f},
        {"very short becomes 0", 1.0f, 120.0, 0.05f, 0.0f},
        {"never beyond 4 s", 1.0f, 61.0, 4.0f, 16.0f * 48000.0f * 60.0f / 61.0f / 4.0f},
        {"tempo 0 keeps the time", 1.0f, 0.0, 0.3f, 0.3f * 48000.0f},
    };
    for (const Case& c : cases) {
        EngineRig rig(48000);
        set_tempo(*rig.effect, 48000.0, c.bpm);
        rig.set(kSyncDelay, c.sync);
        rig.set(kDelayL, c.seconds);
        rig.set(kDelayR, c.seconds);
        EXPECT_FLOAT_EQ(rig.effect->main_delay_target(0), c.samples) << c.what;
        EXPECT_FLOAT_EQ(rig.effect->main_delay_target(1), c.samples) << c.what;
    }
}

// The synced delay is what is heard, and it follows the tempo: at 100 BPM (sixteenth
// 1200 samples at 8 kHz) Delay L 0.4 s plays 3600 samples; at 120 BPM (1000) 3000.
TEST(SyncDelay, EchoFollowsTheTempo) {
    for (const auto& [bpm, expected] : {std::pair{100.0, 3600u}, std::pair{120.0, 3000u}}) {
        EngineRig rig(8000);
        set_tempo(*rig.effect, 8000.0, bpm);
        rig.set(kSyncDelay, 1.0f);
        rig.set(kDelayL, 0.4f);
        rig.set(kMix, 1.0f);
        rig.effect->place_delay_lines();
        const std::vector<std::size_t> at = echoes(rig.process(two_impulses(4000)), 200);
        EXPECT_EQ(at, (std::vector<std::size_t>{expected, expected + 100})) << bpm;
    }
}

}  // namespace
}  // namespace tsv::test
