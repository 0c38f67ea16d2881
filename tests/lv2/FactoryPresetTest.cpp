// The factory programs as a host meets them: lilv finds the sixteen presets in the
// bundle, and a preset applied from a host's preset menu plays exactly what the command
// line plays from the factory bank; the bank imported through the plug-in does too.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <lv2/atom/util.h>

#include "factory/FactoryPrograms.h"
#include "parameters/ParameterEntries.h"
#include "tests/support/LilvTestHost.h"
#include "tests/support/TestFiles.h"

namespace tsv::test {
namespace {

constexpr double kRate = 48000.0;
constexpr std::uint32_t kBlock = 512;  // the host's cycle and the tool's --block alike

struct Stereo {
    std::vector<float> l, r;
};

// A pluck on the left, a click on the right, then silence for the echoes.
Stereo input() {
    const auto frames = static_cast<std::size_t>(kRate * 0.75);
    Stereo s{std::vector<float>(frames, 0.0f), std::vector<float>(frames, 0.0f)};
    for (std::size_t i = 0; i < 3000; ++i) s.l[i] = 0.4f * std::exp(-float(i) / 500.0f) * std::sin(float(i) * 0.05f);
    s.r[4000] = 0.5f;
    return s;
}

// The host as a session plays it: the transport rolling at 120 BPM, blocks of kBlock.
Stereo play(LilvTestHost& host, const Stereo& in) {
    host.send_time_position(120.0, 1.0, 0, 0.0f);
    Stereo out{std::vector<float>(in.l.size()), std::vector<float>(in.l.size())};
    for (std::size_t at = 0; at < in.l.size(); at += kBlock) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(kBlock, in.l.size() - at));
        host.run(in.l.data() + at, in.r.data() + at, out.l.data() + at, out.r.data() + at, n);
    }
    return out;
}

std::size_t first_difference(const Stereo& a, const Stereo& b) {
    for (std::size_t i = 0; i < a.l.size() && i < b.l.size(); ++i)
        if (std::memcmp(&a.l[i], &b.l[i], sizeof(float)) != 0 || std::memcmp(&a.r[i], &b.r[i], sizeof(float)) != 0)
            return i;
    return a.l.size() == b.l.size() ? a.l.size() : std::min(a.l.size(), b.l.size());
}

int run(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

TEST(Lv2FactoryPresets, LilvListsSixteenNamedPresets) {
    LilvTestHost host;
    ASSERT_TRUE(host.ok());
    const auto presets = host.presets();
    EXPECT_EQ(presets.size(), 16u);
    std::set<std::string> labels;
    for (const auto& p : presets) {
        EXPECT_FALSE(p.label.empty()) << p.uri;
        EXPECT_LE(p.label.size(), 23u) << p.label;
        labels.insert(p.label);
    }
    EXPECT_EQ(labels.size(), presets.size()) << "two presets share a name";
    EXPECT_TRUE(labels.count("Tempo Echo"));
}

// Each preset carries its values and both bitmaps: the host's render equals the command
// line's render of the same program from the factory bank, sample for sample.
TEST(Lv2FactoryPresets, EveryPresetPlaysAsTheCommandLinesFactoryProgram) {
    if (std::strlen(TSV_CLI_PATH) == 0) GTEST_SKIP() << "the tessivar command is not built";
    ScratchFolder dir;
    const Stereo in = input();
    write_wav(dir.file("in.wav"), int(kRate), in.l, in.r);
    LilvTestHost lister;
    ASSERT_TRUE(lister.ok());
    const auto presets = lister.presets();
    ASSERT_EQ(presets.size(), 16u);
    for (const auto& preset : presets) {
        SCOPED_TRACE(preset.label);
        LilvTestHost host;
        ASSERT_TRUE(host.ok());
        ASSERT_TRUE(host.load_preset(preset.uri));
        const Stereo lv2 = play(host, in);

        ASSERT_EQ(run(quoted(TSV_CLI_PATH) + " render " + quoted(dir.file("in.wav")) + " " + quoted(dir.file("cli.wav")) +
                      " --tail 0 --block " + std::to_string(kBlock) + " --preset " + quoted(preset.label)),
                  0);
        Stereo cli;
        int rate = 0;
        ASSERT_TRUE(read_wav(dir.file("cli.wav"), rate, cli.l, cli.r));
        ASSERT_EQ(cli.l.size(), lv2.l.size());
        EXPECT_EQ(first_difference(lv2, cli), lv2.l.size()) << "the renders part there";
        double wet = 0.0;  // after the click, where the input is silent
        for (std::size_t i = 4100; i < lv2.l.size(); ++i) wet += std::fabs(lv2.l[i]) + std::fabs(lv2.r[i]);
        EXPECT_GT(wet, 1.0) << "no echoes: the comparison would prove little";
    }
}

// A preset carries no program slots: applying one keeps the user's sixteen.
std::vector<std::string> reported_names(LilvTestHost& host);

// A host's preset names the live slot after itself (so the editor's Program box and a
// bank exported now say what plays) and leaves the other slots as they are.
TEST(Lv2FactoryPresets, APresetNamesTheLiveSlotAndKeepsTheOthers) {
    LilvTestHost host;
    ASSERT_TRUE(host.ok());
    std::string uri;
    for (const auto& p : host.presets())
        if (p.label == "Ping Pong") uri = p.uri;
    ASSERT_FALSE(uri.empty());
    ASSERT_TRUE(host.load_preset(uri));
    host.settle();
    ScratchFolder dir;
    const std::string state = host.save_state_string(dir.root().string());
    auto count = [&](const std::string& slot) {   // the bank text, in a long Turtle literal
        std::size_t n = 0;
        for (std::size_t at = state.find(slot); at != std::string::npos; at = state.find(slot, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("<Preset name=\"Default\""), 15u) << "the other slots are not untouched";
    EXPECT_EQ(count("<Preset name=\"Ping Pong\""), 1u) << "the live slot is not named after the preset";
    const std::vector<std::string> names = reported_names(host);
    ASSERT_EQ(names.size(), 16u);
    EXPECT_EQ(names[0], "Ping Pong");
}

// Cycles of no frames: the worker runs and the plug-in reports, nothing is rendered.
void idle(LilvTestHost& host) {
    float none[1] = {0.0f};
    for (int i = 0; i < 6; ++i) host.run(none, none, none, none, 0);
}

// What the editor does with the values the plug-in reports after a program change or an
// import: it writes them to the control ports. Returns false when none were reported.
bool write_reported_values(LilvTestHost& host) {
    const auto& all = host.notifications();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (it->property != "urn:vellacor:tessivar#parameterValues") continue;
        const std::size_t header = 8;  // the vector body: child size and type
        if (it->value.size() != header + vx::kParameterCount * sizeof(float)) return false;
        for (std::uint32_t i = 0; i < vx::kParameterCount; ++i) std::memcpy(&host.control(i), it->value.data() + header + 4 * i, 4);
        return true;
    }
    return false;
}

// The editor's Import Bank with the factory bank, then each program selected, the
// editor's part included: every program then plays exactly as a host that applied its
// preset.
TEST(Lv2FactoryPresets, EveryProgramOfTheImportedBankPlaysAsItsPreset) {
    LilvTestHost lister;
    ASSERT_TRUE(lister.ok());
    const auto& programs = factory::FactoryPrograms::all();  // in slot order
    const Stereo in = input();
    for (const auto& p : lister.presets()) {
        const auto at = std::find_if(programs.begin(), programs.end(), [&](const auto& f) { return f.name == p.label; });
        ASSERT_NE(at, programs.end()) << p.label;
        const int slot = int(at - programs.begin());
        SCOPED_TRACE(p.label);

        LilvTestHost by_preset;
        LilvTestHost by_bank;
        ASSERT_TRUE(by_preset.ok() && by_bank.ok());
        ASSERT_TRUE(by_preset.load_preset(p.uri));
        // Both from their first rendered frame on with the program: the bank's host does
        // its work in cycles of no frames, which render nothing.
        by_bank.send_set_path("urn:vellacor:tessivar#bankImport", std::string(TSV_LV2_BUNDLE_DIR) + "/factory.xml");
        idle(by_bank);
        by_bank.clear_notifications();
        by_bank.send_set_int("urn:vellacor:tessivar#program", slot);
        idle(by_bank);
        ASSERT_TRUE(write_reported_values(by_bank)) << "the program change reported no values";
        const Stereo a = play(by_preset, in);
        const Stereo b = play(by_bank, in);
        EXPECT_EQ(first_difference(a, b), a.l.size());
        EXPECT_NE(first_difference(a, in), a.l.size()) << "the effect did nothing";
    }
}

}  // namespace
}  // namespace tsv::test

namespace tsv::test {
namespace {

const std::string kTsv = "urn:vellacor:tessivar#";

std::vector<std::string> reported_names(LilvTestHost& host) {
    host.clear_notifications();
    host.send_get_property(kTsv + "programNames");
    idle(host);
    std::vector<std::string> names;
    for (const auto& n : host.notifications()) {
        if (n.property != kTsv + "programNames") continue;
        names.clear();
        for (std::size_t at = 0; at + sizeof(LV2_Atom) <= n.value.size();) {
            const auto* atom = reinterpret_cast<const LV2_Atom*>(n.value.data() + at);
            names.emplace_back(reinterpret_cast<const char*>(atom + 1));
            at += lv2_atom_pad_size(sizeof(LV2_Atom) + atom->size);
        }
    }
    return names;
}

bool announced_a_program(const LilvTestHost& host) {
    for (const auto& n : host.notifications())
        if (n.property == kTsv + "program") return true;
    return false;
}

// The editor's Factory Presets menu: the request, by the preset's position in the bank,
// makes the plug-in play exactly what a host plays that applied the LV2 preset of that
// name: on its own (a host without the editor, whose ports keep their values) and with
// the editor's part (the reported values written to the ports). The user's slots, their
// names and the current program stay.
TEST(Lv2FactoryPresets, TheEditorsFactoryPresetRequestPlaysAsThePreset) {
    LilvTestHost lister;
    ASSERT_TRUE(lister.ok());
    const auto& programs = factory::FactoryPrograms::all();  // in bank order
    const Stereo in = input();
    const auto presets = lister.presets();
    ASSERT_EQ(presets.size(), 16u);
    for (const auto& p : presets) {
        const auto at = std::find_if(programs.begin(), programs.end(), [&](const auto& f) { return f.name == p.label; });
        ASSERT_NE(at, programs.end()) << p.label;
        const int index = int(at - programs.begin());
        SCOPED_TRACE(p.label);
        LilvTestHost by_preset;
        ASSERT_TRUE(by_preset.ok());
        ASSERT_TRUE(by_preset.load_preset(p.uri));
        const Stereo a = play(by_preset, in);
        EXPECT_NE(first_difference(a, in), a.l.size()) << "the effect did nothing";

        for (const bool editor : {false, true}) {
            SCOPED_TRACE(editor ? "the editor writes the reported values to the ports" : "no editor");
            LilvTestHost by_request;
            ASSERT_TRUE(by_request.ok());
            by_request.send_program_rename(index, "Mine");
            by_request.send_set_int(kTsv + "program", 2);
            idle(by_request);
            const std::vector<std::string> names = reported_names(by_request);
            ASSERT_EQ(names.size(), 16u);
            EXPECT_EQ(names[std::size_t(index)], "Mine");

            by_request.clear_notifications();
            const std::size_t jobs = by_request.jobs_scheduled();
            by_request.send_set_int(kTsv + "factoryPreset", index);
            float none[1] = {0.0f};
            by_request.run(none, none, none, none, 0);
            EXPECT_EQ(by_request.last_run_allocations(), 0u);
            EXPECT_EQ(by_request.jobs_scheduled(), jobs + 1) << "the preset is not loaded on the worker";
            idle(by_request);
            EXPECT_FALSE(by_request.last_png(0).empty() || by_request.last_png(1).empty()) << "no bitmaps were sent";
            EXPECT_FALSE(announced_a_program(by_request)) << "the current program changed";
            const auto messages = by_request.messages();
            EXPECT_NE(std::find(messages.begin(), messages.end(),
                                "Loaded factory preset " + std::to_string(index) + " (" + p.label + ")"),
                      messages.end());
            if (editor) {
                ASSERT_TRUE(write_reported_values(by_request)) << "the preset reported no values";
            }

            const Stereo b = play(by_request, in);
            EXPECT_EQ(first_difference(a, b), a.l.size());
            // The live slot (program 2) takes the preset's name; the others stay.
            std::vector<std::string> renamed = names;
            renamed[2] = p.label;
            EXPECT_EQ(reported_names(by_request), renamed);
            // An exported bank says so too.
            ScratchFolder dir;
            by_request.send_set_path(kTsv + "bankExport", dir.file("now.xml"));
            idle(by_request);
            const auto bytes = read_bytes(dir.file("now.xml"));
            const std::string bank(bytes.begin(), bytes.end());
            EXPECT_NE(bank.find("<Preset name=\"" + p.label + "\""), std::string::npos) << "the exported bank";
        }
    }
}

// Requests that cannot be carried out say why and leave the sound and the slots.
TEST(Lv2FactoryPresets, BadFactoryPresetRequestsAreRefusedAloud) {
    struct Case {
        const char* what;
        void (*send)(LilvTestHost&);
    };
    const Case cases[] = {
        {"preset 16", [](LilvTestHost& h) { h.send_set_int(kTsv + "factoryPreset", 16); }},
        {"preset -1", [](LilvTestHost& h) { h.send_set_int(kTsv + "factoryPreset", -1); }},
        {"a path for a number", [](LilvTestHost& h) { h.send_set_path(kTsv + "factoryPreset", "/tmp/x"); }},
    };
    for (const auto& c : cases) {
        LilvTestHost host;
        ASSERT_TRUE(host.ok());
        host.set_control("mix", 0.8f);
        idle(host);
        const std::vector<std::string> names = reported_names(host);
        host.clear_notifications();
        c.send(host);
        idle(host);
        const auto messages = host.messages();
        ASSERT_EQ(messages.size(), 1u) << c.what;
        EXPECT_NE(messages[0].find("factory preset"), std::string::npos) << messages[0];
        for (const auto& n : host.notifications())
            EXPECT_NE(n.property, kTsv + "parameterValues") << c.what << ": the sound changed";
        EXPECT_EQ(reported_names(host), names) << c.what;
    }
}

}  // namespace
}  // namespace tsv::test
