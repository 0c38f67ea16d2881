/*
 * Feeds host time positions to TransportState and checks the beat, tempo, downbeat and meter it
 * reports. The fixture forges each position as an LV2 atom object in its own buffer; a test
 * applies it with a frame offset, may advance by a number of frames, then reads the results. Ids,
 * forge and transport are set up once per test, and all ids come from one map.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <lv2/atom/forge.h>
#include <lv2/time/time.h>

#include "lv2/TransportState.h"
#include "tests/support/UridMap.h"

namespace tsv::lv2 {
namespace {

class TransportStateTest : public ::testing::Test {
protected:
    TransportStateTest() {
        // The ids and the forge share one map, so the keys and atom types written by position()
        // are the ones apply() looks for.
        urids.map_all(map.map_feature());
        lv2_atom_forge_init(&forge, map.map_feature());
        transport.set_sample_rate(48000.0);
    }

    // A time:Position as hosts send it: speed, tempo, bar, beat in bar, meter.
    const LV2_Atom_Object* position(double speed, double bpm, std::int64_t bar, double bar_beat, int beat_unit,
                                    double beats_per_bar) {
        // Starts again at the beginning of the buffer, so a call overwrites the previous position
        // and the returned pointer is good only until the next one. The size is in bytes: 256
        // words of 8 make 2048.
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<std::uint8_t*>(storage.data()), storage.size() * 8);
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object(&forge, &frame, 0, urids.time_Position);
        lv2_atom_forge_key(&forge, urids.time_speed);
        // The fields mix float, double, long and int atoms, so apply() has to read number types of
        // different widths.
        lv2_atom_forge_float(&forge, static_cast<float>(speed));
        lv2_atom_forge_key(&forge, urids.time_beatsPerMinute);
        lv2_atom_forge_double(&forge, bpm);
        lv2_atom_forge_key(&forge, urids.time_bar);
        lv2_atom_forge_long(&forge, bar);
        lv2_atom_forge_key(&forge, urids.time_barBeat);
        lv2_atom_forge_double(&forge, bar_beat);
        lv2_atom_forge_key(&forge, urids.time_beatUnit);
        lv2_atom_forge_int(&forge, beat_unit);
        lv2_atom_forge_key(&forge, urids.time_beatsPerBar);
        lv2_atom_forge_float(&forge, static_cast<float>(beats_per_bar));
        lv2_atom_forge_pop(&forge, &frame);
        return reinterpret_cast<const LV2_Atom_Object*>(storage.data());
    }

    tsv::test::UridMap map;
    Urids urids;
    LV2_Atom_Forge forge{};
    // 64-bit words give the buffer the 8-byte alignment that atoms need.
    std::vector<std::uint64_t> storage = std::vector<std::uint64_t>(256);
    TransportState transport;
};

TEST_F(TransportStateTest, UnknownUntilTheHostSendsAPosition) {
    EXPECT_FALSE(transport.known());
    // Speed 0 is a stopped transport; its position still counts as known and its tempo is taken.
    transport.apply(position(0.0, 100.0, 0, 0.0, 4, 4.0), urids, 0);
    EXPECT_TRUE(transport.known());
    EXPECT_DOUBLE_EQ(transport.tempo(), 100.0);
}

// The component's callbacks count in quarter notes, whatever the host's beat unit.
TEST_F(TransportStateTest, ReportsQuarterNotes) {
    struct Case {
        double bpm;
        std::int64_t bar;
        double bar_beat;
        int unit;
        double per_bar;
        double beat, tempo, downbeat;
    };
    // In the 6/8 row, 180 eighths a minute are 90 quarters. Bar 1 starts at 6 * 4/8 = 3 quarters,
    // and 3 eighths into it adds 1.5, giving beat 4.5.
    const Case cases[] = {
        {120.0, 2, 1.5, 4, 4.0, 9.5, 120.0, 8.0},  // 4/4: bar 2 starts at quarter 8
        {180.0, 1, 3.0, 8, 6.0, 4.5, 90.0, 3.0},   // 6/8: a bar is three quarters, an eighth half of one
        {60.0, 3, 0.0, 2, 2.0, 12.0, 120.0, 12.0}, // 2/2: a half note is two quarters
    };
    for (const auto& c : cases) {
        transport.apply(position(1.0, c.bpm, c.bar, c.bar_beat, c.unit, c.per_bar), urids, 0);
        EXPECT_DOUBLE_EQ(transport.beat(), c.beat) << c.unit;
        EXPECT_DOUBLE_EQ(transport.tempo(), c.tempo) << c.unit;
        EXPECT_DOUBLE_EQ(transport.downbeat(), c.downbeat) << c.unit;
        // Unlike beat and tempo, the meter is reported in the host's own unit: 6/8 stays 6 and 8.
        EXPECT_EQ(transport.time_sig_denominator(), static_cast<std::uint32_t>(c.unit));
        EXPECT_FLOAT_EQ(transport.time_sig_numerator(), static_cast<float>(c.per_bar));
    }
}

TEST_F(TransportStateTest, MovesOnOnlyWhileRolling) {
    transport.apply(position(1.0, 120.0, 0, 3.5, 4, 4.0), urids, 0);
    transport.advance(24000);  // half a second at 120 bpm: one beat
    EXPECT_DOUBLE_EQ(transport.beat(), 4.5);
    EXPECT_DOUBLE_EQ(transport.downbeat(), 4.0);  // crossed into bar 1

    // The same position with speed 0: the tempo is still 120, yet advancing must leave the beat
    // alone.
    transport.apply(position(0.0, 120.0, 0, 3.5, 4, 4.0), urids, 0);
    transport.advance(24000);
    EXPECT_DOUBLE_EQ(transport.beat(), 3.5);
}

TEST_F(TransportStateTest, PositionRefersToTheEventsFrame) {
    // The host says "beat 2 at frame 12000": the block started a quarter beat earlier.
    transport.apply(position(1.0, 120.0, 0, 2.0, 4, 4.0), urids, 6000);
    // 6000 frames at 48000 Hz are 0.125 s, a quarter beat at 120 bpm, so the block's start lies at
    // 2 - 0.25.
    EXPECT_DOUBLE_EQ(transport.beat(), 1.75);
}

TEST_F(TransportStateTest, IgnoresNonsenseFields) {
    transport.apply(position(1.0, 140.0, 0, 0.0, 4, 3.0), urids, 0);
    // Each bad field is ignored by itself and the value from the position before it stays in
    // force.
    transport.apply(position(1.0, 0.0, 0, 0.0, 0, -1.0), urids, 0);  // zero tempo, no unit, negative meter
    EXPECT_DOUBLE_EQ(transport.tempo(), 140.0);
    EXPECT_EQ(transport.time_sig_denominator(), 4u);
    EXPECT_FLOAT_EQ(transport.time_sig_numerator(), 3.0f);
}

}  // namespace
}  // namespace tsv::lv2
