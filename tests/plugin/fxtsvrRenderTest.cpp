// Rendering through the component: the engine's sound, silence, bypass, the
// time record from the host's callbacks, the scan positions reported back to
// the host, and a render path that allocates nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "tests/plugin/ComponentTestHost.h"
#include "tests/support/AllocationCounter.h"

using namespace au;
using tsv::test::ComponentTestHost;

namespace {

// Renders short blocks through the audio component and compares the output, the engine's state and
// the values the host sees. The tests have two ways in: host sets parameters, callbacks and
// transport, while engine() reads or disturbs the engine behind it. A host value reaches the
// engine at the next render, so a test sets values, renders, and then looks at the engine. Scan
// positions also travel the other way, from engine to host, once enough frames have been rendered.
// The ids index the host's parameters and the engine's alike.
constexpr std::uint32_t kStepTime = 43, kSyncScan = 50, kMix = 45;
constexpr std::uint32_t kLoopStartL = 29, kLoopEndL = 30, kLoopIndexL = 32;
constexpr std::uint32_t kLoopStartR = 34, kLoopEndR = 35, kLoopIndexR = 37;

class RenderTest : public ComponentTestHost {};

float peak(const std::vector<float>& v) {
    float p = 0.0f;
    for (float x : v) p = std::max(p, std::fabs(x));
    return p;
}

TEST_F(RenderTest, ProcessesStereoThroughTheEngine) {
    ASSERT_EQ(host->set_parameter(kMix, 0.0f), noErr);  // dry only: the output follows the input
    for (int i = 0; i < 4; ++i) ASSERT_EQ(render(512), noErr);
    EXPECT_GT(peak(out[0]), 0.1f);
    EXPECT_GT(peak(out[1]), 0.1f);
    EXPECT_EQ(engine().get_parameter(kMix), 0.0f) << "the host's value reached the engine";
    EXPECT_FALSE(host->last_render_flags() & kAudioUnitRenderAction_OutputIsSilence);
}

TEST_F(RenderTest, SilentInputGivesZerosAtOnce) {
    // The outputs start at 1.0, so the zeros checked below must have been written by the render
    // and cannot be left over.
    std::vector<float> l(512, 0.25f), r(512, -0.25f), ol(512, 1.0f), orr(512, 1.0f);
    const float* ip[2] = {l.data(), r.data()};
    float* op[2] = {ol.data(), orr.data()};
    ASSERT_EQ(host->render(ip, op, 512, true), noErr);  // flagged silent: no tail, so the kernel writes zeros
    EXPECT_EQ(peak(ol), 0.0f);
    EXPECT_EQ(peak(orr), 0.0f);
    EXPECT_TRUE(host->last_render_flags() & kAudioUnitRenderAction_OutputIsSilence);
}

TEST_F(RenderTest, BypassPassesTheInputAndPausesTheEngine) {
    ASSERT_EQ(host->set_parameter(kStepTime, 0.001f), noErr);
    ASSERT_EQ(render(512), noErr);
    // With so short a step time, an engine still running under bypass would move both values
    // within the next 2048 frames.
    const float index = engine().get_parameter(int(kLoopIndexL));
    const long steps = engine().get_step_counter();
    ASSERT_EQ(host->set_bypass(true), noErr);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(render(512), noErr);
        ASSERT_EQ(out, in);
    }
    EXPECT_EQ(engine().get_parameter(int(kLoopIndexL)), index);
    EXPECT_EQ(engine().get_step_counter(), steps);
}

TEST_F(RenderTest, ResetBringsTheStepClockBackToRest) {
    ASSERT_EQ(host->set_parameter(kStepTime, 0.01f), noErr);
    ASSERT_EQ(render(512), noErr);  // 64 control blocks: a step every 7, the phase stands at 1/7
    // Both must be above zero before the reset, or the zeros after it would prove nothing; so the
    // block has to end in the middle of a step.
    ASSERT_GT(engine().get_step_phase(), 0.0f);
    ASSERT_GT(engine().get_step_counter(), 0);
    ASSERT_EQ(host->reset(), noErr);
    EXPECT_EQ(engine().get_step_phase(), 0.0f);
    EXPECT_EQ(engine().get_step_counter(), 0);
}

TEST_F(RenderTest, InterleavedStreamsUseTheScaledCopy) {
    open(kRate, false);
    // Both channels share one buffer: a frame is 2 floats of 4 bytes, hence 8 bytes per frame, and
    // also 8 per packet with one frame in a packet.
    StreamFormat interleaved{kRate, kAudioFormatLinearPCM, kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked, 8, 1,
                             8, 2, 32};
    ASSERT_EQ(host->set_stream_format(kAudioUnitScope_Input, 0, interleaved), noErr);
    ASSERT_EQ(host->set_stream_format(kAudioUnitScope_Output, 0, interleaved), noErr);
    ASSERT_EQ(host->initialize(), noErr);
    engine().set_parameter(0, 0.5f);
    ASSERT_EQ(render(64), noErr);
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < 64; ++f) ASSERT_FLOAT_EQ(out[c][f], 0.5f * in[c][f]);
}

// ---- parameters pushed into the engine --------------------------------------------------------

// After every render the engine holds the host's value, however the engine's own copy moved
// in between, also when the host's value itself stayed the same.
struct PushCase {
    const char* name;
    float hostValue;
    void (*disturb)(vx::EffectTessivar&);
    float expected;
    // NaN stands for no second write. It has to be tested with isnan, because it compares unequal
    // even to itself.
    float hostAfter = std::nanf("");   // a host value written after the disturbance, if any
};

class PushTest : public ComponentTestHost, public ::testing::WithParamInterface<PushCase> {};

TEST_P(PushTest, TheHostsValueWinsAtEveryRender) {
    const PushCase& c = GetParam();
    ASSERT_EQ(host->set_parameter(kMix, c.hostValue), noErr);
    // After these renders the host's value has already been pushed, so a push made only when that
    // value changes would have nothing to do after the disturbance.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(render(64), noErr);
    // A case with a second write expects its new value only at the end: HostWritesAgain must hold
    // 0.3 here and 0.8 after the last render.
    ASSERT_EQ(engine().get_parameter(int(kMix)), std::isnan(c.hostAfter) ? c.expected : c.hostValue);
    c.disturb(engine());
    if (!std::isnan(c.hostAfter)) {
        ASSERT_EQ(host->set_parameter(kMix, c.hostAfter), noErr);
    }
    ASSERT_EQ(render(64), noErr);
    EXPECT_EQ(engine().get_parameter(int(kMix)), c.expected);
    const int program = engine().get_current_program();
    // After AnotherProgram the current program is 3, so its slot must go from 0.6 to 0.3.
    EXPECT_EQ(float(engine().program(program).values[kMix]), c.expected) << "the current program's slot follows";
}

// HostWritesTheSameValue writes 0.3 over 0.3 while the engine holds 0.7, so comparing old and new
// host values is not enough to decide on a push. ClampedHostValue expects 1.0 both before and
// after the engine is moved to 0.2.
INSTANTIATE_TEST_SUITE_P(
    Disturbances, PushTest,
    ::testing::Values(
        PushCase{"EditorWritesTheEngine", 0.3f, [](vx::EffectTessivar& e) { e.set_parameter(int(kMix), 0.7f); }, 0.3f},
        PushCase{"SlotWrittenDirectly", 0.3f, [](vx::EffectTessivar& e) { e.program(e.get_current_program()).values[kMix] = 0.9f; },
                 0.3f},
        PushCase{"AnotherProgram", 0.3f,
                 [](vx::EffectTessivar& e) {
                     e.program(3).values[kMix] = 0.6f;
                     e.set_program(3);
                 },
                 0.3f},
        PushCase{"ClampedHostValue", 5.0f, [](vx::EffectTessivar& e) { e.set_parameter(int(kMix), 0.2f); }, 1.0f},
        PushCase{"NothingMoved", 0.3f, [](vx::EffectTessivar&) {}, 0.3f},
        PushCase{"HostWritesAgain", 0.3f, [](vx::EffectTessivar&) {}, 0.8f, 0.8f},
        PushCase{"HostWritesTheSameValue", 0.3f, [](vx::EffectTessivar& e) { e.set_parameter(int(kMix), 0.7f); },
                 0.3f, 0.3f}),
    [](const ::testing::TestParamInfo<PushCase>& info) { return std::string(info.param.name); });

// ---- the time record ------------------------------------------------------------------------

struct TimeCase {
    const char* what;
    bool beatAndTempo, musicalTime;
    // What the host's musical time callback returns; the failing status used below must keep the
    // whole record from the engine, tempo included.
    OSStatus musicalStatus;
    bool passed;  // whether the engine takes a new record
};

class TimeRecordTest : public ComponentTestHost, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(TimeRecordTest, FollowsTheHostsCallbacks) {
    const TimeCase& c = GetParam();
    ASSERT_EQ(host->set_host_callbacks(c.beatAndTempo, c.musicalTime), noErr);
    ComponentHost::Transport t;
    // 7.5 beats at 100 beats per minute last 4.5 s, which gives the 4.5e9 ns and the 7.5 * 26460 =
    // 198450 samples below.
    t.beat = 7.5;
    t.tempo = 100.0;
    t.timeSigNumerator = 3.0f;
    t.timeSigDenominator = 4;
    t.currentMeasureDownBeat = 6.0;
    t.musicalTimeStatus = c.musicalStatus;
    host->set_transport(t);
    ASSERT_EQ(render(256), noErr);

    // One render asks an installed callback once, and a musical time callback that fails still
    // counts as called.
    EXPECT_EQ(host->beat_and_tempo_calls(), c.beatAndTempo ? 1 : 0) << c.what;
    EXPECT_EQ(host->musical_time_calls(), c.musicalTime ? 1 : 0) << c.what;
    const vx::TimeInfo& info = engine().get_time_info();
    if (!c.passed) {
        // 120 and 0 are what the engine holds without a record from the host; the tempo of 100
        // must not get through by itself.
        EXPECT_EQ(info.tempo, 120.0) << c.what;
        EXPECT_EQ(info.beat_position, 0.0) << c.what;
        return;
    }
    const double spb = kRate / (100.0 / 60.0);  // 26460 samples per beat
    EXPECT_EQ(info.sample_rate, kRate);
    EXPECT_EQ(info.tempo, 100.0);
    EXPECT_EQ(info.beat_position, 7.5);
    EXPECT_DOUBLE_EQ(info.sample_position, 7.5 * spb);
    EXPECT_DOUBLE_EQ(info.nanosecond_position, 4.5e9);
    EXPECT_EQ(info.time_sig_numerator, 3);
    EXPECT_EQ(info.time_sig_denominator, 4);
    // 3/4 from beat 6: the next bar line is at 9, 1.5 beats ahead.
    EXPECT_DOUBLE_EQ(info.samples_to_next_beat, 0.5 * spb);
    EXPECT_DOUBLE_EQ(info.samples_to_next_bar, 1.5 * spb);
}

INSTANTIATE_TEST_SUITE_P(
    Callbacks, TimeRecordTest,
    ::testing::Values(TimeCase{"no callbacks", false, false, noErr, false},
                      TimeCase{"beat and tempo only", true, false, noErr, false},
                      TimeCase{"both", true, true, noErr, true},
                      TimeCase{"musical time fails", true, true, kAudioUnitErr_CannotDoInCurrentContext, false}),
    [](const auto& info) {
        std::string name = info.param.what;
        // Test names may hold letters, digits and underscores, so "musical time fails" becomes
        // musical_time_fails. The cast keeps isalnum defined for negative chars.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST_F(RenderTest, StepTimeLocksToTheHostsTempo) {
    // A sixteenth is here 1/16 of a beat: 22050 / 16 = 1378.125 samples at 120 beats per minute.
    // 0.1 s is 4410 samples, or 3.2 of them, hence 4.
    ASSERT_EQ(host->set_parameter(kStepTime, 0.1f), noErr);
    ASSERT_EQ(host->set_parameter(kSyncScan, 1.0f), noErr);
    ASSERT_EQ(render(64), noErr);
    // 120 beats per minute (no host tempo): 0.1 s rounds up to 4 sixteenths, 5512.5 samples.
    EXPECT_FLOAT_EQ(engine().get_step_increment(), float(1.0 / (5512.5 - 1.0)));

    // The same 0.1 s is now 4410 / 1653.75 = 2.67 sixteenths, so the count drops to 3 though the
    // parameter has not moved.
    ASSERT_EQ(host->set_host_callbacks(true, true), noErr);
    ComponentHost::Transport t;
    t.tempo = 100.0;
    host->set_transport(t);
    ASSERT_EQ(render(64), noErr);
    // 100 beats per minute: a sixteenth is 1653.75 samples; 0.1 s rounds up to 3 of them.
    EXPECT_FLOAT_EQ(engine().get_step_increment(), float(1.0 / (3 * 1653.75 - 1.0)));
}

// The component is created at its default rate; the host's rate reaches the engine when
// the host initialises the component, and through the time record when it reports
// musical time.
TEST_F(RenderTest, HostRateReachesTheEngine) {
    open(48000.0);
    EXPECT_EQ(engine().get_sample_rate(), 48000ul) << "moved to the host's rate at initialisation";
    // Without callbacks no time record arrives, so this render must leave the rate alone; the
    // later one must agree with the rate in the record.
    ASSERT_EQ(render(64), noErr);
    EXPECT_EQ(engine().get_sample_rate(), 48000ul);
    ASSERT_EQ(host->set_host_callbacks(true, true), noErr);
    ASSERT_EQ(render(64), noErr);
    EXPECT_EQ(engine().get_sample_rate(), 48000ul);
}

// ---- scan positions --------------------------------------------------------------------------

class ScanReportTest : public ComponentTestHost {
protected:
    void SetUp() override {
        ComponentTestHost::SetUp();
        // A step every 280 samples over the whole width of both bitmaps, from column 0.
        for (auto [id, value] : {std::pair{kStepTime, 0.05f}, {kLoopStartL, 0.0f}, {kLoopEndL, 1.0f},
                                 {kLoopIndexL, 0.0f}, {kLoopStartR, 0.0f}, {kLoopEndR, 1.0f}, {kLoopIndexR, 0.0f}})
            ASSERT_EQ(host->set_parameter(id, value), noErr);
    }
};

// A twelfth of a second is 44100 / 12 = 3675 frames: seven blocks make 3584, still short of it,
// and the eighth reaches 4096.
TEST_F(ScanReportTest, ReportsTheScanEveryTwelfthOfASecond) {
    ASSERT_EQ(render(512), noErr);
    const float first = engine().get_parameter(int(kLoopIndexL));
    ASSERT_GT(first, 0.0f) << "the engine scanned";
    for (int block = 2; block <= 7; ++block) {
        ASSERT_EQ(render(512), noErr);
        EXPECT_EQ(parameter(kLoopIndexL), 0.0f) << "no report before 3675 frames, block " << block;
    }
    // The scan went on from where the engine stood, not from the host's stale value.
    const float seventh = engine().get_parameter(int(kLoopIndexL));
    EXPECT_GT(seventh, 4.0f * first);

    ASSERT_EQ(render(512), noErr);  // 4096 frames: reported
    EXPECT_EQ(parameter(kLoopIndexL), engine().get_parameter(int(kLoopIndexL)));
    EXPECT_EQ(parameter(kLoopIndexR), engine().get_parameter(int(kLoopIndexR)));
    EXPECT_GT(parameter(kLoopIndexL), seventh);
}

TEST_F(ScanReportTest, AHostValueStillMovesTheScan) {
    // 4096 frames, so a report has gone to the host before it writes; its own write must still
    // count as a new value.
    for (int block = 0; block < 8; ++block) ASSERT_EQ(render(512), noErr);
    ASSERT_EQ(host->set_parameter(kLoopIndexL, 0.5f), noErr);
    ASSERT_EQ(render(512), noErr);
    const float index = engine().get_parameter(int(kLoopIndexL));
    EXPECT_GE(index, 0.5f);
    EXPECT_LT(index, 0.6f);
    // No host write comes before this render. Unlike the mix in PushTest, the index must not be
    // pushed again, or the scan would be held in place.
    ASSERT_EQ(render(512), noErr);
    EXPECT_GT(engine().get_parameter(int(kLoopIndexL)), index) << "and the engine scans on from there";
}

// ---- allocation ------------------------------------------------------------------------------

TEST_F(RenderTest, RenderAllocatesNothing) {
    ASSERT_EQ(host->set_host_callbacks(true, true), noErr);
    ASSERT_EQ(host->set_parameter(kStepTime, 0.001f), noErr);
    // The buffers are allocated before the counter exists, and must hold the largest block of 4096
    // frames.
    std::vector<float> l(kMaxFrames, 0.1f), r(kMaxFrames, -0.1f), ol(kMaxFrames), orr(kMaxFrames);
    const float* ip[2] = {l.data(), r.data()};
    float* op[2] = {ol.data(), orr.data()};
    for (std::uint32_t frames : {1u, 7u, 64u, 512u, 4096u}) {
        for (int call = 0; call < 3; ++call) {
            tsv::test::AllocationCounter counter;
            // The change falls inside the block, at frame 256 of 512 or 3 of 7; with one frame, 1
            // / 2 gives offset 0. Scheduling is counted along with both renders.
            ASSERT_EQ(host->schedule_parameter(kMix, 0.25f * float(call), frames / 2), noErr);
            ASSERT_EQ(host->render(ip, op, frames), noErr);
            ASSERT_EQ(host->render(ip, op, frames, true), noErr);
            EXPECT_EQ(counter.count(), 0u) << frames << " frames, call " << call;
        }
    }
}

}  // namespace
