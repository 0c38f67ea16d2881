// A restored session plays its control ports. Hosts restore the ports themselves,
// before the plug-in's state (Ardour) or after it (lilv's own restore): either way
// the ports' values play, not the values of the program that was current when the
// session was saved, which the state carries in its bank.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "parameters/ParameterEntries.h"
#include "tests/support/LilvTestHost.h"
#include "tests/support/TestFiles.h"

namespace tsv::test {
namespace {

const std::string kTsv = "urn:vellacor:tessivar#";

struct Stereo {
    std::vector<float> l, r;
};

// A second of silence (every glide settles), then an impulse on both channels.
Stereo impulse_response(LilvTestHost& host) {
    for (int i = 0; i < 100; ++i) host.run_silence(480);
    std::vector<float> in(48000, 0.0f);
    in[0] = 1.0f;
    Stereo out{std::vector<float>(in.size()), std::vector<float>(in.size())};
    for (std::size_t at = 0; at < in.size(); at += 480)
        host.run(in.data() + at, in.data() + at, out.l.data() + at, out.r.data() + at, 480);
    return out;
}

float largest_difference(const Stereo& a, const Stereo& b) {
    float d = 0.0f;
    for (std::size_t i = 0; i < a.l.size(); ++i)
        d = std::max({d, std::fabs(a.l[i] - b.l[i]), std::fabs(a.r[i] - b.r[i])});
    return d;
}

// What the program holds (slot 3) and what the session's ports hold.
const std::vector<std::pair<const char*, float>> kProgram = {{"delay_l", 0.125f}, {"delay_r", 0.375f}, {"out", 0.5f}};
const std::vector<std::pair<const char*, float>> kPorts = {{"delay_r", 0.2f}, {"feedback_ll", 0.3f}, {"out", 0.9f}};

void set_ports(LilvTestHost& host, const std::vector<std::pair<const char*, float>>& values) {
    for (std::uint32_t i = 0; i < vx::kParameterCount; ++i) host.control(i) = host.default_of(i);
    for (const auto& [symbol, value] : values) host.set_control(symbol, value);
}

// Stores kProgram into slot 3, puts the ports back to their defaults and selects
// slot 3: program 3 plays while the ports still hold the defaults, as after a
// program change from a host's own menu.
void play_program_3(LilvTestHost& host) {
    set_ports(host, kProgram);
    host.run_silence(64);
    host.send_set_int(kTsv + "programStore", 3);
    host.settle();
    set_ports(host, {});
    host.run_silence(64);
    host.send_set_int(kTsv + "program", 3);
    host.settle();
}

TEST(Lv2RestorePorts, TheRestoredPortsPlayWhateverTheOrderAndTheSavedProgram) {
    ScratchFolder dir;
    // The session: program 3 current, then the user's values on the ports.
    LilvTestHost saved;
    play_program_3(saved);
    set_ports(saved, kPorts);
    saved.settle();
    const std::string session = saved.save_state_string(dir.root().string());
    ASSERT_FALSE(session.empty());
    ASSERT_NE(session.find("tessivar#program> \"3\""), std::string::npos);

    LilvTestHost fresh;
    set_ports(fresh, kPorts);
    const Stereo expected = impulse_response(fresh);
    // The saved instance itself still plays slot 3's Delay L: what a restore that
    // applied the bank would play.
    ASSERT_GT(largest_difference(impulse_response(saved), expected), 0.1f);

    enum History { Fresh, PlayedAProgram, ProgramPending };
    struct Case {
        const char* what;
        History history;
        bool ports_first;
    };
    const Case cases[] = {
        {"new instance, ports then state", Fresh, true},
        {"new instance, state then ports", Fresh, false},
        {"instance that played a program, ports then state", PlayedAProgram, true},
        {"instance that played a program, state then ports", PlayedAProgram, false},
        // The worker has selected the program, run() has not applied it yet.
        {"program selected just before the restore", ProgramPending, false},
    };
    for (const Case& c : cases) {
        LilvTestHost host;
        if (c.history != Fresh) play_program_3(host);
        if (c.history == ProgramPending) {
            set_ports(host, kProgram);  // the ports take slot 3's values, the effect with them
            host.settle();
            set_ports(host, {});
            host.run_silence(64);
            host.send_set_int(kTsv + "program", 3);
            host.run_silence(64);  // the in-line worker selects it after the cycle
        }
        if (c.ports_first) set_ports(host, kPorts);
        ASSERT_TRUE(host.restore_state_string(session, false)) << c.what;
        if (!c.ports_first) set_ports(host, kPorts);
        host.settle();
        const Stereo got = impulse_response(host);
        // Apart from the tiny values that their different histories (the silence
        // run, a program played) leave in the loops.
        EXPECT_LT(largest_difference(got, expected), 1e-6f) << c.what;
    }
}

}  // namespace
}  // namespace tsv::test
