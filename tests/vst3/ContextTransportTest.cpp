// The host's process context as the component sees it, when the host sends tempos and
// positions no song has. This program builds vst3/ContextTransport.cpp itself, with a
// conversion of a value out of an integer's range made to end the program.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

#include "vst3/ContextTransport.h"

namespace tsv::vst3 {
namespace {

using Steinberg::Vst::ProcessContext;

constexpr double kRate = 44100.0;

struct HostileCase {
    const char* name;
    double tempo;
    double beat;         // projectTimeMusic
    double bar_start;    // barPositionMusic; NaN: not sent
    bool playing;
    int offset;
    double expected_beat;
};

std::ostream& operator<<(std::ostream& out, const HostileCase& c) { return out << c.name; }

class HostileContext : public ::testing::TestWithParam<HostileCase> {};

// Every value the component gets is a number, and the beat is the host's where moving
// it by the offset overflows.
TEST_P(HostileContext, GivesTheComponentNumbersOnly) {
    const HostileCase& c = GetParam();
    ProcessContext context{};
    Steinberg::uint32 state = ProcessContext::kTempoValid | ProcessContext::kProjectTimeMusicValid;
    if (c.playing) state |= ProcessContext::kPlaying;
    if (!std::isnan(c.bar_start)) state |= ProcessContext::kBarPositionValid;
    context.state = state;
    context.tempo = c.tempo;
    context.projectTimeMusic = c.beat;
    context.barPositionMusic = std::isnan(c.bar_start) ? 0.0 : c.bar_start;
    const auto t = ContextTransport::at(&context, kRate, c.offset);
    EXPECT_TRUE(std::isfinite(t.beat)) << t.beat;
    EXPECT_TRUE(std::isfinite(t.tempo)) << t.tempo;
    EXPECT_TRUE(std::isfinite(t.currentMeasureDownBeat)) << t.currentMeasureDownBeat;
    EXPECT_EQ(t.beat, c.expected_beat);
}

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileContext,
    ::testing::Values(HostileCase{"tempo_near_zero_on_a_beat", 1e-305, 4.0, kNone, false, 0, 4.0},
                      HostileCase{"tempo_near_zero_between_beats", 1e-305, 4.5, kNone, true, 64, 4.5},
                      HostileCase{"subnormal_tempo_rolling", 5e-324, 8.0, kNone, true, 511, 8.0},
                      HostileCase{"tempo_times_offset_overflows", 1e308, 2.0, kNone, true, 2, 2.0},
                      HostileCase{"largest_tempo_rolling", std::numeric_limits<double>::max(), 0.0, kNone, true, 100, 0.0},
                      HostileCase{"bar_start_far_behind_a_far_beat", 120.0, 1e308, -1e308, false, 0, 1e308},
                      HostileCase{"ordinary_tempo_moves_the_beat", 120.0, 1.0, kNone, true, 22050, 2.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tsv::vst3
