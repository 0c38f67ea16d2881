// The long hostile render through the component, as a host drives it: every parameter
// set in the host's parameter store before every render call, some of them scheduled
// inside the block as well, and a transport whose tempo, position and time signature
// are often nonsense. The output must stay finite and within the ±2 clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <memory>
#include <vector>

#include "parameters/ParameterEntries.h"
#include "platform/au/ComponentHost.h"
#include "platform/bundle/BundleRegistry.h"
#include "plugin/fxtsvrEntry.h"
#include "plugin/fxtsvrProperties.h"
#include "tests/quality/OutputMonitor.h"
#include "tests/quality/ParameterScrambler.h"
#include "tests/support/QuietLatticeTest.h"

namespace {

using tsv::test::OutputMonitor;
using tsv::test::ParameterScrambler;

// Sizes the range tables at compile time. SetUp checks that the component reports the same count,
// so ids below it index the tables.
constexpr std::uint32_t kParameters = vx::kParameterCount;
constexpr std::uint32_t kStepTime = vx::kStepTime;
constexpr int kBlockSizes[] = {1, 7, 64, 512, 4096};
// Must be no smaller than the largest entry of kBlockSizes, because both the component's
// configuration and the test's buffers are sized from it once.
constexpr std::uint32_t kMaxBlock = 4096;

// Runs once per sample rate. The component is opened, configured and initialized once in SetUp and
// then rendered through all block sizes, so state left by one size carries over into the next.
class ComponentParameterFuzz : public tsv::test::QuietLatticeTest, public ::testing::WithParamInterface<double> {
protected:
    void SetUp() override {
        QuietLatticeTest::SetUp();
        REGISTER_BUNDLE(TSV_RESOURCE_SOURCE_DIR);
        host = std::make_unique<au::ComponentHost>(fxtsvrEntry, kFxtsvrDescription);
        ASSERT_EQ(host->open(), au::noErr);
        ASSERT_EQ(host->configure(GetParam(), kMaxBlock), au::noErr);
        ASSERT_EQ(host->set_host_callbacks(true, true), au::noErr);
        ASSERT_EQ(host->initialize(), au::noErr);
        ASSERT_EQ(host->parameter_count(), kParameters);
        // The ranges come from the component itself, so the scrambler's ends and near misses lie
        // around the limits a host would be told.
        for (std::uint32_t id = 0; id < kParameters; ++id) {
            au::ComponentHost::ParameterDescription d;
            ASSERT_EQ(host->get_parameter_info(id, d), au::noErr);
            minimum[id] = d.minValue;
            maximum[id] = d.maxValue;
        }
        // Full-range coefficients: the left bitmap stretched to black and white, the right noise.
        operation(0, 52);
        operation(1, 2);
        operation(1, 53);
        for (auto& channel : in) channel.assign(kMaxBlock, 0.0f);
        for (auto& channel : out) channel.assign(kMaxBlock, 0.0f);
    }

    // Returns void because the ASSERT macros need it. A failure leaves only this helper, but still
    // marks the test as failed.
    void operation(std::uint32_t channel, std::uint32_t code) {
        const std::uint32_t request[2] = {channel, code};
        ASSERT_EQ(host->set_property(kPropertyBitmapOperation, au::kAudioUnitScope_Global, 0, request, sizeof request),
                  au::noErr);
    }

    // Step Time does not use its published range: its own draw mostly stays within 640 samples,
    // which keeps the coefficient clock stepping during short renders.
    float draw(ParameterScrambler& scrambler, std::uint32_t id) {
        return id == kStepTime ? scrambler.draw_step_time(GetParam()) : scrambler.draw(minimum[id], maximum[id]);
    }

    // Needs frames of at least 1, since the offsets are drawn below it. Results of set_parameter
    // are not checked, whereas scheduling must succeed even for a hostile value.
    void scramble(ParameterScrambler& scrambler, std::uint32_t frames) {
        for (std::uint32_t id = 0; id < kParameters; ++id) host->set_parameter(id, draw(scrambler, id));
        // A few changes inside the block.
        for (std::uint32_t k = scrambler.below(4); k > 0; --k) {
            // Zero to three changes are made, and an id may repeat. The offset stays inside the
            // block, so a block of one frame gets offset 0.
            const std::uint32_t id = scrambler.below(kParameters);
            ASSERT_EQ(host->schedule_parameter(id, draw(scrambler, id), scrambler.below(frames)), au::noErr);
        }
        au::ComponentHost::Transport t;
        t.beat = scrambler.draw_beat();
        t.tempo = scrambler.draw_tempo();
        // One block in five draws from this huge range, and draw itself may go past it or return a
        // not-a-number.
        t.timeSigNumerator = scrambler.chance(0.8) ? 4.0f : scrambler.draw(-1e9f, 1e9f);
        // The odd case yields 0, 1 or 2, so about one block in fifteen has a zero denominator.
        t.timeSigDenominator = scrambler.chance(0.8) ? 4u : scrambler.below(3);
        // Drawn independently of the beat, so the downbeat may lie after the song position.
        t.currentMeasureDownBeat = scrambler.draw_beat();
        // The two statuses fail independently, so one can report an error while the other still
        // succeeds.
        t.beatAndTempoStatus = scrambler.chance(0.05) ? -1 : au::noErr;
        t.musicalTimeStatus = scrambler.chance(0.05) ? -1 : au::noErr;
        host->set_transport(t);
    }

    std::unique_ptr<au::ComponentHost> host;
    float minimum[kParameters] = {};
    float maximum[kParameters] = {};
    std::vector<float> in[2], out[2];
};

TEST_P(ComponentParameterFuzz, HostileHostKeepsTheOutputFiniteAndClipped) {
    const double rate = GetParam();
    // A fixed seed per rate makes a failure repeatable.
    ParameterScrambler scrambler(static_cast<std::uint32_t>(rate) + 7u);
    OutputMonitor monitor;
    // Counts on across all block sizes, so a reported frame is a position in the whole render and
    // not in the current size's pass.
    std::uint64_t frame = 0;
    for (int block : kBlockSizes) {
        SCOPED_TRACE(::testing::Message() << rate << " Hz, blocks of " << block);
        // A quarter of a second, and at least 20 render calls.
        const int total = std::max(static_cast<int>(rate / 4), 20 * block);
        for (int start = 0; start < total; start += block) {
            // The last call may be shorter: at 22050 Hz the total is 5512 frames, so blocks of 7
            // end with one of 3.
            const auto n = static_cast<std::uint32_t>(std::min(block, total - start));
            scramble(scrambler, n);
            for (std::uint32_t f = 0; f < n; ++f) {
                in[0][f] = scrambler.input_sample();
                in[1][f] = scrambler.input_sample();
            }
            const float* inputs[2] = {in[0].data(), in[1].data()};
            float* outputs[2] = {out[0].data(), out[1].data()};
            ASSERT_EQ(host->render(inputs, outputs, n), au::noErr);
            // Only the n frames just rendered are checked, as the rest of the buffer holds older
            // output. Both channels are checked before frame advances, so they share a start
            // position.
            monitor.check(out[0].data(), n, frame, 0);
            monitor.check(out[1].data(), n, frame, 1);
            frame += n;
        }
        // Checked once per block size, while the trace still names the rate and size that failed.
        ASSERT_TRUE(monitor.clean()) << monitor.report();
    }
    // A monitor that saw nothing would also be clean, so this proves both channels of every frame
    // were looked at.
    EXPECT_EQ(monitor.samples_checked(), 2 * frame);
}

INSTANTIATE_TEST_SUITE_P(Rates, ComponentParameterFuzz, ::testing::Values(22050.0, 44100.0, 96000.0, 192000.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             // Test names may not contain a dot, which std::to_string would write
                             // for a double; the cast gives 22050Hz.
                             return std::to_string(static_cast<int>(info.param)) + "Hz";
                         });

}  // namespace
