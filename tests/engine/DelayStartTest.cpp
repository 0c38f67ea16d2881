// Where the main delay lines start and which delay they aim at: placed at their
// targets before the first block (the host shell's first render), and the targets of
// Sync Delay: note values of the host's tempo.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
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

// Delay targets in samples with Sync Delay on: the seconds read at 120 BPM name a
// note, played at the host's tempo within the 4 s line; off, or without a tempo in
// 1-1000 BPM, the plain time.
TEST(SyncDelay, PlaysTheNoteTheSecondsNameAtTheHostsTempo) {
    struct Case {
        const char* what;
        float sync;
        double bpm;
        float seconds;
        double expected;  // seconds at the host's tempo
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"off keeps the time", 0.0f, 90.0, 0.3f, 0.3f},
        {"dotted eighth at 120", 1.0f, 120.0, 0.375f, 0.375},
        {"dotted eighth at 90", 1.0f, 90.0, 0.375f, 0.5},
        {"quarter at 90", 1.0f, 90.0, 0.5f, 60.0 / 90.0},
        {"dotted eighth at 140", 1.0f, 140.0, 0.375f, 0.75 * 60.0 / 140.0},
        {"quarter at 140", 1.0f, 140.0, 0.5f, 60.0 / 140.0},
        {"eighth triplet", 1.0f, 120.0, 0.1667f, 1.0 / 6.0},
        {"0.3 s is nearer a quarter triplet than an eighth", 1.0f, 100.0, 0.3f, (2.0 / 3.0) * 0.6},
        {"0.2 s is nearer a dotted sixteenth", 1.0f, 100.0, 0.2f, 0.375 * 0.6},
        {"20 ms: a 1/64 triplet at 120", 1.0f, 120.0, 0.02f, 0.5 / 24.0},
        {"20 ms: a 1/64 triplet at 999", 1.0f, 999.0, 0.02f, 60.0 / 999.0 / 24.0},
        {"20 ms: a 1/64 triplet at 1 BPM", 1.0f, 1.0, 0.02f, 2.5},
        {"0 s: the shortest note", 1.0f, 120.0, 0.0f, 0.5 / 24.0},
        {"4 s at 120: a double whole note", 1.0f, 120.0, 4.0f, 4.0},
        {"4 s at 61: the whole note still fits", 1.0f, 61.0, 4.0f, 4.0 * 60.0 / 61.0},
        {"4 s at 59: the longest that fits is a dotted half", 1.0f, 59.0, 4.0f, 3.0 * 60.0 / 59.0},
        {"4 s at 1 BPM: a 1/64 note", 1.0f, 1.0, 4.0f, 3.75},
        {"tempo 0 keeps the time", 1.0f, 0.0, 0.3f, 0.3f},
        {"below 1 BPM keeps the time", 1.0f, 0.99, 0.3f, 0.3f},
        {"above 1000 BPM keeps the time", 1.0f, 1000.5, 0.3f, 0.3f},
        {"1e-305 BPM keeps the time", 1.0f, 1e-305, 0.3f, 0.3f},
        {"1e300 BPM keeps the time", 1.0f, 1e300, 0.3f, 0.3f},
        {"a negative tempo keeps the time", 1.0f, -120.0, 0.3f, 0.3f},
        {"NaN keeps the time", 1.0f, nan, 0.3f, 0.3f},
        {"infinity keeps the time", 1.0f, inf, 0.3f, 0.3f},
    };
    for (const Case& c : cases) {
        EngineRig rig(48000);
        set_tempo(*rig.effect, 48000.0, c.bpm);
        rig.set(kSyncDelay, c.sync);
        rig.set(kDelayL, c.seconds);
        rig.set(kDelayR, c.seconds);
        for (int channel : {0, 1}) {
            const float target = rig.effect->main_delay_target(channel);
            EXPECT_NEAR(target, c.expected * 48000.0, 0.01) << c.what;
            EXPECT_GT(target, 0.0f) << c.what;
        }
    }
}

// What is heard: the first echo of an impulse with Sync Delay on and Feedback LL 0.5,
// within a sample of the note at the tempo: dotted eighths and quarters at 90, 120 and
// 140 BPM, and 20 ms as the 1/64 triplet at the slowest and fastest tempos a host may
// send and in between, never at 0.
TEST(SyncDelay, FirstEchoesComeOnTheNote) {
    struct Case {
        float seconds;
        double bpm;
        double quarters;   // the note the echo should come on
    };
    const Case cases[] = {
        {0.375f, 90.0, 0.75},  {0.5f, 90.0, 1.0},  {0.375f, 120.0, 0.75}, {0.5f, 120.0, 1.0},
        {0.375f, 140.0, 0.75}, {0.5f, 140.0, 1.0}, {0.02f, 1.0, 1.0 / 24}, {0.02f, 120.0, 1.0 / 24},
        {0.02f, 999.0, 1.0 / 24},
    };
    constexpr double rate = 44100.0;
    for (const Case& c : cases) {
        EngineRig rig(44100);
        set_tempo(*rig.effect, rate, c.bpm);
        rig.set(kSyncDelay, 1.0f);
        rig.set(kDelayL, c.seconds);
        rig.set(kFeedbackLL, 0.5f);
        rig.set(kMix, 1.0f);
        rig.effect->place_delay_lines();
        const double expected = c.quarters * 60.0 / c.bpm * rate;
        StereoSignal in(static_cast<std::size_t>(expected) + 400);
        in.left[0] = 0.8f;
        const StereoSignal out = rig.process(in);
        const std::vector<std::size_t> at = echoes(out, 1);
        ASSERT_FALSE(at.empty()) << c.seconds << " s at " << c.bpm;
        // A fractional delay spreads the echo over a few samples: its largest one.
        std::size_t loudest = at[0];
        for (std::size_t i = at[0]; i < at[0] + 6 && i < out.size(); ++i)
            if (std::fabs(out.left[i]) > std::fabs(out.left[loudest])) loudest = i;
        EXPECT_NEAR(static_cast<double>(loudest), expected, 1.0) << c.seconds << " s at " << c.bpm;
    }
}

// A tempo change glides the synced delay to its new note, as a change of Delay L does:
// clicks every 200 samples come out further apart while the delay grows from a 1/4 at
// 120 BPM to a 1/4 at 60 BPM; a jump would keep every spacing at 200 but one.
TEST(SyncDelay, TempoChangesGlide) {
    EngineRig rig(8000);
    set_tempo(*rig.effect, 8000.0, 120.0);
    rig.set(kSyncDelay, 1.0f);
    rig.set(kDelayL, 0.5f);
    rig.set(kMix, 1.0f);
    rig.effect->place_delay_lines();
    StereoSignal clicks(16000);
    for (std::size_t i = 0; i < clicks.size(); i += 200) clicks.left[i] = 0.8f;
    rig.process(clicks);
    set_tempo(*rig.effect, 8000.0, 60.0);
    const std::vector<std::size_t> at = echoes(rig.process(clicks), 0);
    int stretched = 0;
    for (std::size_t i = 1; i < at.size(); ++i)
        if (at[i] - at[i - 1] > 204) ++stretched;
    EXPECT_GE(stretched, 5);
}

// The synced delay is what is heard, and it follows the tempo: Delay L 0.4 s names a
// dotted eighth, at 100 BPM 3600 samples at 8 kHz, at 120 BPM 3000.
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
