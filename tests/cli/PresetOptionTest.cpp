// The factory programs on the command line: `tessivar presets` and `render --preset`.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "factory/FactoryPrograms.h"
#include "tests/cli/AudioClip.h"
#include "tests/cli/CommandRunner.h"
#include "tests/support/ScratchFolder.h"

namespace tsv::test {
namespace {

using factory::FactoryPrograms;

// Runs the command line with the factory programs and judges the audio files and texts it
// produces. SetUp writes one stereo input, render() sends it through the command and loads the
// result, and identical() compares two such clips bit by bit. Most checks need no stored
// reference: they render twice and expect the two clips to agree or to differ, by name against by
// bank slot, or at one tempo against another. Clips are held in memory, so a test may reuse an
// output name in a loop. The listing and refusal tests read the exit status and the printed text
// instead.
class PresetCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A pluck and a click: enough to set every loop ringing within half a second.
        AudioClip in(44100, 2, 22050);
        for (std::size_t i = 0; i < 2000; ++i) {
            // The right channel gets the same pluck with its sign flipped, so the two inputs
            // differ. By sample 2000 the envelope has fallen to 0.4 * e^-5, about 0.003.
            const float v = 0.4f * std::exp(-float(i) / 400.0f) * std::sin(float(i) * 0.07f);
            in.channels[0][i] = v;
            in.channels[1][i] = -v;
        }
        // One click per channel at different times. The one at 9000 is the last input sound, and
        // the echo check that starts at 9100 depends on it.
        in.channels[0][8000] = in.channels[1][9000] = 0.5f;
        in.save(files.file("in.wav"));
    }

    CommandRunner::Result tessivar(const std::vector<std::string>& args) { return runner.run(args); }

    AudioClip render(const std::vector<std::string>& options, const std::string& out) {
        std::vector<std::string> args = {"render", files.file("in.wav"), files.file(out), "--tail", "0.3"};
        args.insert(args.end(), options.begin(), options.end());
        const auto r = tessivar(args);
        // A non-fatal check, because ASSERT cannot be used in a function that returns a value.
        // After a failed run the caller gets a default clip and the test is already marked as
        // failed.
        EXPECT_EQ(r.status, 0) << r.err;
        return r.status == 0 ? AudioClip::load(files.file(out)) : AudioClip();
    }

    ScratchFolder files;
    ScratchFolder captures;
    // Must stay declared after captures, whose path its initializer reads: members are constructed
    // in declaration order.
    CommandRunner runner{captures.root().string()};
};

bool identical(const AudioClip& a, const AudioClip& b) {
    // Equal channel and frame counts are settled first, so the memcmp below never reads past the
    // shorter clip.
    if (a.channels.size() != b.channels.size() || a.frames() != b.frames()) return false;
    for (std::size_t c = 0; c < a.channels.size(); ++c)
        if (std::memcmp(a.channels[c].data(), b.channels[c].data(), a.frames() * sizeof(float)) != 0) return false;
    return true;
}

TEST_F(PresetCommandTest, PresetsListsEveryFactoryProgramWithWhatItIsFor) {
    const auto r = tessivar({"presets"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& p : FactoryPrograms::all()) {
        EXPECT_NE(r.out.find(std::string(p.name)), std::string::npos) << p.name;
        EXPECT_NE(r.out.find(std::string(p.purpose)), std::string::npos) << p.name;
    }
    EXPECT_NE(r.out.find(TSV_FACTORY_BANK), std::string::npos) << r.out;
}

// --preset NAME is the factory bank's slot, loaded as --bank and --program load it.
TEST_F(PresetCommandTest, EveryPresetRendersAsItsSlotOfTheFactoryBank) {
    int slot = 0;
    for (const auto& p : FactoryPrograms::all()) {
        SCOPED_TRACE(std::string(p.name));
        const AudioClip by_name = render({"--preset", std::string(p.name)}, "preset.wav");
        // The slot number advances once per program, so the order of FactoryPrograms::all() has to
        // match the order of slots in the bank file.
        const AudioClip by_slot = render({"--bank", TSV_FACTORY_BANK, "--program", std::to_string(slot++)}, "bank.wav");
        ASSERT_EQ(by_name.channels.size(), 2u);
        EXPECT_TRUE(identical(by_name, by_slot));
        double tail = 0.0;  // after the last click the input is silent: the echoes alone
        // Sums absolute values over both channels, so opposite signs cannot cancel.
        for (std::size_t i = 9100; i < by_name.frames(); ++i) tail += std::fabs(by_name.channels[0][i]) + std::fabs(by_name.channels[1][i]);
        EXPECT_GT(tail, 1.0) << "the program makes no echo";
    }
}

TEST_F(PresetCommandTest, NamesMatchWithoutRegardToCaseAndSetStillOverrides) {
    const std::string name(FactoryPrograms::all()[3].name);
    std::string lower = name;
    // The cast keeps a negative char from reaching tolower, where it would be undefined behaviour.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(identical(render({"--preset", lower}, "a.wav"), render({"--preset", name}, "b.wav")));

    // Mix 0 passes the input through once the first block has faded in.
    const AudioClip dry = render({"--preset", name, "--set", "Mix=0"}, "dry.wav");
    const AudioClip in = AudioClip::load(files.file("in.wav"));
    ASSERT_EQ(dry.channels.size(), 2u);
    // Bounded by the input's length, since the output is longer by the tail. From frame 512 on the
    // samples must match exactly, without a tolerance.
    for (std::size_t i = 512; i < in.frames(); ++i) {
        ASSERT_EQ(dry.channels[0][i], in.channels[0][i]) << "frame " << i;
        ASSERT_EQ(dry.channels[1][i], in.channels[1][i]) << "frame " << i;
    }
}

// Only the programs with Sync Scan or Sync Delay on hear the host's tempo.
TEST_F(PresetCommandTest, TheSyncedProgramsFollowTheTempoAndOnlyThey) {
    int synced = 0;
    for (const auto& p : FactoryPrograms::all()) {
        bool sync = false;
        // A switch counts as on from 0.5 upwards, and one of the two is enough to make the program
        // a synced one.
        for (const auto& s : p.settings)
            sync = sync || ((s.parameter == "Sync Scan" || s.parameter == "Sync Delay") && s.value >= 0.5f);
        if (!sync && p.name != "Ping Pong") continue;  // one program that must not follow
        SCOPED_TRACE(std::string(p.name));
        const AudioClip at_120 = render({"--preset", std::string(p.name)}, "120.wav");
        const AudioClip at_100 = render({"--preset", std::string(p.name), "--tempo", "100"}, "100.wav");
        // A synced program must give different clips and the control program equal ones. The first
        // render passes no --tempo, so the check relies on the default tempo being something other
        // than 100.
        EXPECT_EQ(identical(at_120, at_100), !sync);
        synced += sync ? 1 : 0;
    }
    EXPECT_GE(synced, 2) << "the factory should hold a Sync Scan and a Sync Delay program";
}

TEST_F(PresetCommandTest, UnknownPresetsAndPresetWithABankAreRefused) {
    const std::string out = files.file("out.wav");
    auto r = tessivar({"render", files.file("in.wav"), out, "--preset", "No Such Sound"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no factory preset \"No Such Sound\""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\"Tempo Echo\""), std::string::npos) << "the choices are named: " << r.err;
    r = tessivar({"render", files.file("in.wav"), out, "--preset", "Tempo Echo", "--bank", TSV_FACTORY_BANK});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--preset takes the place of --bank"), std::string::npos) << r.err;
    // Checked once after both refusals, as they share the output path: neither may leave a file
    // there.
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace tsv::test
