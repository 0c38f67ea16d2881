// The filter picture's and the meters' messages of the plug-in in our lilv host: only
// while a UI listens, at a bounded rate, with the loop filters' order, warp,
// resonance and coefficients as they are, and without allocating in run().
#include <gtest/gtest.h>

#include "engine/RateMapping.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <lv2/atom/atom.h>

#include "factory/FactoryPrograms.h"
#include "parameters/ParameterEntries.h"
#include "tests/support/LilvTestHost.h"
#include "tests/support/TestFiles.h"

namespace tsv::test {
namespace {

const std::string kTsv = "urn:vellacor:tessivar#";
constexpr double kRate = 48000.0;

// The floats of a notification's atom:Vector of atom:Float.
std::vector<float> floats_of(const Notification& n) {
    if (n.value_type != LV2_ATOM__Vector || n.value.size() < sizeof(LV2_Atom_Vector_Body)) return {};
    LV2_Atom_Vector_Body head;
    std::memcpy(&head, n.value.data(), sizeof head);
    if (head.child_size != sizeof(float)) return {};
    std::vector<float> out((n.value.size() - sizeof head) / sizeof(float));
    std::memcpy(out.data(), n.value.data() + sizeof head, out.size() * sizeof(float));
    return out;
}

struct Channel {
    int order = 0;
    float warp = 0.0f, resonance = 0.0f;
    std::vector<float> k;
};

// tsv:filterState: [rate, (order, warp, resonance, coefficients...) for L and R, tempo].
bool parse_state(const std::vector<float>& v, float& rate, Channel (&ch)[2], float* tempo = nullptr) {
    std::size_t at = 0;
    if (v.empty()) return false;
    rate = v[at++];
    for (Channel& c : ch) {
        if (at + 3 > v.size()) return false;
        c.order = static_cast<int>(v[at]);
        c.warp = v[at + 1];
        c.resonance = v[at + 2];
        at += 3;
        if (c.order < 0 || at + static_cast<std::size_t>(c.order) > v.size()) return false;
        c.k.assign(v.begin() + static_cast<long>(at), v.begin() + static_cast<long>(at) + c.order);
        at += static_cast<std::size_t>(c.order);
    }
    if (at + 1 != v.size()) return false;
    if (tempo) *tempo = v[at];
    return true;
}

// Runs `seconds` of a quiet signal in blocks; for each tsv:filterState the frame count
// at the end of the run that sent it.
std::vector<std::uint64_t> run_for(LilvTestHost& host, double seconds, std::uint32_t block,
                                   std::vector<Notification>* kept = nullptr, std::uint64_t* clock = nullptr) {
    std::vector<float> in(block, 0.05f), out_l(block), out_r(block);
    std::vector<std::uint64_t> at;
    std::uint64_t frames = clock ? *clock : 0;
    const auto end = frames + static_cast<std::uint64_t>(seconds * kRate);
    while (frames < end) {
        host.clear_notifications();
        host.run(in.data(), in.data(), out_l.data(), out_r.data(), block);
        frames += block;
        for (const Notification& n : host.notifications()) {
            if (n.property == kTsv + "filterState") at.push_back(frames);
            if (kept && (n.property == kTsv + "filterState" || n.property == kTsv + "meters")) kept->push_back(n);
        }
    }
    if (clock) *clock = frames;
    return at;
}

TEST(Lv2FilterState, NothingIsSentWhileNoUiListens) {
    LilvTestHost host;
    ASSERT_TRUE(host.ok());
    std::vector<Notification> kept;
    EXPECT_TRUE(run_for(host, 1.0, 256, &kept).empty());
    EXPECT_TRUE(kept.empty());

    // Listening, then told to stop: nothing after the stop.
    host.send_set_int(kTsv + "monitor", 1);
    EXPECT_FALSE(run_for(host, 0.5, 256).empty());
    host.send_set_int(kTsv + "monitor", 0);
    EXPECT_TRUE(run_for(host, 0.5, 256).empty());

    // A listener that stops renewing is dropped after its lease of three seconds.
    host.send_set_int(kTsv + "monitor", 1);
    std::uint64_t clock = 0;
    const auto sent = run_for(host, 4.0, 512, nullptr, &clock);
    ASSERT_FALSE(sent.empty());
    EXPECT_NEAR(static_cast<double>(sent.back()) / kRate, 3.0, 0.06);
}

TEST(Lv2FilterState, RateIsBoundedWhateverTheBlockLength) {
    struct Case {
        std::uint32_t block;
        double low, high;   // messages in two seconds
    } cases[] = {{64, 39, 41}, {256, 39, 41}, {1000, 39, 41}, {4096, 23, 24}};
    for (const Case& c : cases) {
        LilvTestHost host;
        host.send_set_int(kTsv + "monitor", 1);
        std::vector<Notification> kept;
        std::uint64_t clock = 0;
        // The UI renews its interest every second.
        auto sent = run_for(host, 1.0, c.block, &kept, &clock);
        host.send_set_int(kTsv + "monitor", 1);
        const auto more = run_for(host, 1.0, c.block, &kept, &clock);
        sent.insert(sent.end(), more.begin(), more.end());
        EXPECT_GE(sent.size(), c.low) << "block " << c.block;
        EXPECT_LE(sent.size(), c.high) << "block " << c.block;
        // Never two in one run, never closer than a twentieth of a second less a block.
        for (std::size_t i = 1; i < sent.size(); ++i)
            EXPECT_GE(sent[i] - sent[i - 1], std::min<std::uint64_t>(c.block, 2400 - c.block)) << "block " << c.block;
        // Each filter state comes with its meters.
        std::size_t meters = 0;
        for (const Notification& n : kept) {
            if (n.property != kTsv + "meters") continue;
            ++meters;
            EXPECT_EQ(n.type, kTsv + "Notify");
            EXPECT_EQ(floats_of(n).size(), 6u);
        }
        EXPECT_EQ(meters, sent.size()) << "block " << c.block;
    }
}

// A uniform grey bitmap gives every coefficient the same target, the grey value g
// mapped to 2 g - 1; with Time Constant 0 the filter holds target times resonance.
std::uint32_t grey192(int, int) { return 0xc0c0c0; }

TEST(Lv2FilterState, OrderWarpResonanceAndCoefficientsAreTheFiltersOwn) {
    ScratchFolder dir;
    write_png(dir.file("grey.png"), 64, 128, grey192);   // at least 80 rows
    LilvTestHost host;
    for (const char* property : {"bitmapL", "bitmapR"}) {
        host.send_set_path(kTsv + property, dir.file("grey.png"));
        host.settle();
    }
    host.set_control("time_constant", 0.0f);
    host.set_control("step_time", 0.01f);
    host.set_control("filter_order", 12.0f);
    host.set_control("warp_l", 0.3f);
    host.set_control("warp_r", 0.6f);
    host.set_control("resonance_l", 0.5f);
    host.set_control("resonance_r", 0.8f);
    host.send_set_int(kTsv + "monitor", 1);
    const float grey = 2.0f * (192.0f / 255.0f) - 1.0f;

    auto last_state = [&](double seconds, float& rate, Channel (&ch)[2]) {
        std::vector<Notification> kept;
        run_for(host, seconds, 256, &kept);
        for (auto it = kept.rbegin(); it != kept.rend(); ++it)
            if (it->property == kTsv + "filterState") return parse_state(floats_of(*it), rate, ch);
        return false;
    };
    struct Expect {
        float order;
    } steps[] = {{12.0f}, {30.0f}, {2.0f}, {80.0f}};
    for (const Expect& e : steps) {
        SCOPED_TRACE(e.order);
        host.set_control("filter_order", e.order);
        host.send_set_int(kTsv + "monitor", 1);
        float rate = 0.0f;
        Channel ch[2];
        // Warp and resonance move 5 % a control block; a second brings them there.
        ASSERT_TRUE(last_state(1.0, rate, ch));
        EXPECT_EQ(rate, 48000.0f);
        // The filters' own warp: Warp L and R mapped to the rate, so that the picture
        // drawn from it at 48 kHz is the curve of 44.1 kHz.
        const vx::RateMapping mapping(48000.0f);
        const float warp[2] = {mapping.warp(0.3f), mapping.warp(0.6f)}, resonance[2] = {0.5f, 0.8f};
        EXPECT_GT(warp[0], 0.33f);
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(ch[c].order, static_cast<int>(e.order));
            EXPECT_NEAR(ch[c].warp, warp[c], 1e-5);
            EXPECT_NEAR(ch[c].resonance, resonance[c], 1e-5);
            for (int i = 0; i < ch[c].order; ++i)
                EXPECT_NEAR(ch[c].k[static_cast<std::size_t>(i)], -grey * resonance[c], 1e-5) << "channel " << c << " stage " << i;
        }
    }
}

// After a factory preset from the editor, the filter picture's order is the one the
// preset plays (its Filter Order), from the first picture on, for every preset.
TEST(Lv2FilterState, AFactoryPresetsPictureShowsTheOrderItPlays) {
    for (std::size_t index = 0; index < factory::FactoryPrograms::all().size(); ++index) {
        const factory::FactoryProgram& program = factory::FactoryPrograms::all()[index];
        SCOPED_TRACE(program.name);
        LilvTestHost host;
        run_for(host, 0.1, 256);
        host.send_set_int(kTsv + "factoryPreset", static_cast<int>(index));
        host.settle();
        float order = -1.0f;
        for (const Notification& n : host.notifications()) {
            if (n.property != kTsv + "parameterValues") continue;
            const std::vector<float> values = floats_of(n);
            if (values.size() == vx::kParameterCount) order = values[vx::kFilterOrder];
        }
        ASSERT_GE(order, 2.0f) << "the preset reported no values";
        host.send_set_int(kTsv + "monitor", 1);
        std::vector<Notification> kept;
        run_for(host, 0.2, 256, &kept);
        bool shown = false;
        for (const Notification& n : kept) {
            if (n.property != kTsv + "filterState") continue;
            float rate = 0.0f;
            Channel ch[2];
            ASSERT_TRUE(parse_state(floats_of(n), rate, ch));
            EXPECT_EQ(ch[0].order, static_cast<int>(order));
            EXPECT_EQ(ch[1].order, static_cast<int>(order));
            shown = true;
        }
        EXPECT_TRUE(shown) << "no filter picture was sent";
    }
}

// The message ends with the tempo synced delays play at: the host's, 120 BPM before
// the host sends one, 0 for a tempo of no use.
TEST(Lv2FilterState, EndsWithTheTempoOfTheSyncedDelays) {
    struct Case {
        const char* what;
        double bpm;   // 0: no time:Position
        float sent;
    } cases[] = {{"no transport", 0.0, 120.0f}, {"90 BPM", 90.0, 90.0f}, {"5000 BPM", 5000.0, 0.0f},
                 {"1e300 BPM", 1e300, 0.0f}};
    for (const Case& c : cases) {
        LilvTestHost host;
        ASSERT_TRUE(host.ok());
        if (c.bpm > 0.0) host.send_transport(c.bpm, 1.0, 0.0);
        host.send_set_int(kTsv + "monitor", 1);
        std::vector<Notification> kept;
        run_for(host, 0.2, 256, &kept);
        int seen = 0;
        for (const Notification& n : kept) {
            if (n.property != kTsv + "filterState") continue;
            float rate = 0.0f, tempo = -1.0f;
            Channel ch[2];
            ASSERT_TRUE(parse_state(floats_of(n), rate, ch, &tempo)) << c.what;
            EXPECT_EQ(tempo, c.sent) << c.what;
            ++seen;
        }
        EXPECT_GT(seen, 0) << c.what;
    }
}

TEST(Lv2FilterState, RunAllocatesNothingWhileSending) {
    LilvTestHost host;
    host.set_control("step_time", 0.01f);
    host.send_set_int(kTsv + "monitor", 1);
    std::vector<float> in(4096, 0.1f), out_l(4096), out_r(4096);
    std::size_t sent = 0;
    for (int round = 0; round < 40; ++round) {
        for (std::uint32_t n : {1u, 64u, 512u, 4096u}) {
            if (round == 10) host.set_control("filter_order", 60.0f);
            if (n == 64) host.send_set_int(kTsv + "monitor", 1);
            host.clear_notifications();
            host.run(in.data(), in.data(), out_l.data(), out_r.data(), n);
            EXPECT_EQ(host.last_run_allocations(), 0u) << "block of " << n << " in round " << round;
            for (const Notification& n2 : host.notifications()) sent += n2.property == kTsv + "filterState";
        }
    }
    EXPECT_GT(sent, 20u);   // the messages were really sent
}

// A notification buffer too small for the pair gets neither, and the pair comes
// whole when it fits; the sequence the host reads stays well formed either way.
TEST(Lv2FilterState, BothMessagesOrNoneInASmallNotifyBuffer) {
    struct Case {
        std::size_t capacity;
        bool sent;
    } cases[] = {{256, false}, {4096, true}};
    for (const Case& c : cases) {
        HostOptions options;
        options.notify_capacity = c.capacity;
        LilvTestHost host(options);
        ASSERT_TRUE(host.ok());
        host.send_set_int(kTsv + "monitor", 1);
        std::vector<Notification> kept;
        const auto states = run_for(host, 0.5, 256, &kept);
        std::size_t meters = 0;
        for (const Notification& n : kept) meters += n.property == kTsv + "meters";
        EXPECT_EQ(!states.empty(), c.sent) << "capacity " << c.capacity;
        EXPECT_EQ(meters, states.size()) << "capacity " << c.capacity;
        for (const Notification& n : kept) {
            if (n.property != kTsv + "filterState") continue;
            float rate = 0.0f;
            Channel ch[2];
            EXPECT_TRUE(parse_state(floats_of(n), rate, ch)) << "capacity " << c.capacity;
        }
    }
}

TEST(Lv2FilterState, MetersShowInputWetAndOutputPeaks) {
    LilvTestHost host;
    host.set_control("mix", 1.0f);
    host.set_control("out", 0.5f);
    host.set_control("delay_l", 0.01f);
    host.set_control("delay_r", 0.01f);
    host.send_set_int(kTsv + "monitor", 1);
    std::vector<float> l(256, 0.0f), r(256, 0.0f), out_l(256), out_r(256);
    l[10] = 0.5f;
    r[20] = -0.25f;
    std::vector<float> last;
    for (int i = 0; i < 150; ++i) {
        host.clear_notifications();
        host.run(l.data(), r.data(), out_l.data(), out_r.data(), 256);
        for (const Notification& n : host.notifications())
            if (n.property == kTsv + "meters") last = floats_of(n);
    }
    ASSERT_EQ(last.size(), 6u);
    EXPECT_NEAR(last[0], 0.5f, 1e-6);    // input L
    EXPECT_NEAR(last[3], 0.25f, 1e-6);   // input R
    // All wet: each output sample is the lattice output times Out, so the output's
    // peak is half the wet peak, sample for sample.
    for (int c = 0; c < 2; ++c) {
        const float wet = last[static_cast<std::size_t>(3 * c + 1)];
        const float out = last[static_cast<std::size_t>(3 * c + 2)];
        EXPECT_GT(wet, 1e-4f) << "channel " << c;
        EXPECT_FLOAT_EQ(out, 0.5f * wet) << "channel " << c;
    }
}

}  // namespace
}  // namespace tsv::test
