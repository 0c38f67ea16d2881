// What the plug-in reports in tsv:parameterValues is what it plays: after a program
// switch made while the audio thread keeps running, and in the answer to the first
// patch:Get of an editor.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <lv2/atom/atom.h>

#include "parameters/ParameterEntries.h"
#include "tests/lv2/BankProbe.h"
#include "tests/support/LilvTestHost.h"
#include "tests/support/TestFiles.h"

namespace tsv::test {
namespace {

const std::string kTsv = "urn:vellacor:tessivar#";
constexpr double kRate = 48000.0;

std::vector<std::vector<float>> value_replies(const LilvTestHost& host) {
    std::vector<std::vector<float>> replies;
    for (const auto& n : host.notifications()) {
        if (n.property != kTsv + "parameterValues" || n.value.size() < sizeof(LV2_Atom_Vector_Body)) continue;
        const auto* floats = reinterpret_cast<const float*>(n.value.data() + sizeof(LV2_Atom_Vector_Body));
        replies.emplace_back(floats, floats + (n.value.size() - sizeof(LV2_Atom_Vector_Body)) / sizeof(float));
    }
    return replies;
}

// Runs short cycles back to back, as an audio thread does, until the plug-in has sent
// a tsv:parameterValues (true) or a few seconds have passed.
bool run_until_values(LilvTestHost& host) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        host.run_silence(32);
        if (!value_replies(host).empty()) return true;
    }
    return false;
}

// A bank whose slot 3 has Delay L 0.125 s; every other slot is the default (0.25 s).
std::string write_bank(const ScratchFolder& dir) {
    std::string bank = exported_bank(dir);
    std::size_t at = 0;
    for (int slot = 0; slot <= 3; ++slot) at = bank.find("<Preset name=", at + 1);
    replace_param(bank, at, "Delay L", "0.25", "0.125");
    const std::string path = dir.file("bank.xml");
    std::ofstream(path) << bank;
    return path;
}

// Program switches on a worker thread while run() keeps rendering: every answer
// carries the chosen slot's values and the effect plays them. An editor writes what
// it is sent to the ports, which must not undo the switch.
TEST(Lv2SnapshotValues, AProgramSwitchDuringPlaybackAnswersAndPlaysTheSlot) {
    ScratchFolder dir;
    HostOptions options;
    options.threaded_worker = true;
    LilvTestHost host(options);
    ASSERT_TRUE(host.ok());
    host.send_set_path(kTsv + "bankImport", write_bank(dir));
    host.settle();
    for (const auto& [slot, delay] : {std::pair{3, 0.125f}, std::pair{4, 0.25f}, std::pair{3, 0.125f}}) {
        host.clear_notifications();
        host.send_set_int(kTsv + "program", slot);
        ASSERT_TRUE(run_until_values(host)) << "no answer to program " << slot;
        const std::vector<float> values = value_replies(host).front();
        ASSERT_EQ(values.size(), 55u);
        EXPECT_FLOAT_EQ(values[vx::kDelayL], delay) << "program " << slot;
        for (std::uint32_t i = 0; i < values.size(); ++i) host.control(i) = values[i];
        EXPECT_EQ(echo_onset(host), static_cast<std::size_t>(kRate * delay)) << "program " << slot;
    }
}

// The first answer to patch:Get already carries the values the effect runs with,
// also when the host's ports hold other values than the defaults from the start
// (a session) and the editor asks in the very first cycle.
TEST(Lv2SnapshotValues, TheFirstGetAnswersWithTheRunningValues) {
    for (const bool threaded : {false, true}) {
        for (const float delay : {0.25f, 0.75f}) {
            HostOptions options;
            options.threaded_worker = threaded;
            LilvTestHost host(options);
            ASSERT_TRUE(host.ok());
            host.set_control("delay_l", delay);
            host.send_get();
            ASSERT_TRUE(run_until_values(host));
            host.settle();
            const auto replies = value_replies(host);
            for (const auto& values : replies) {
                ASSERT_EQ(values.size(), 55u);
                EXPECT_FLOAT_EQ(values[vx::kDelayL], delay) << (threaded ? "worker thread" : "in-line worker");
            }
        }
    }
}

}  // namespace
}  // namespace tsv::test
