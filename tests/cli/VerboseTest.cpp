// The effect's diagnostic lines in the tool: a command's standard error holds only
// its own messages, unless --verbose asks for the loop filters' order changes too.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/AudioClip.h"
#include "tests/cli/CommandRunner.h"
#include "tests/support/ScratchFolder.h"

namespace tsv::test {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct VerboseCase {
    const char* name;
    std::vector<std::string> args;   // "IN" and "OUT" stand for files of the scratch folder
    std::vector<std::string> order_lines;   // expected, in this order
    int status;
};

std::ostream& operator<<(std::ostream& out, const VerboseCase& c) { return out << c.name; }

class Verbose : public ::testing::TestWithParam<VerboseCase> {};

TEST_P(Verbose, ShowsTheOrderChangesOnlyWhenAsked) {
    const VerboseCase& c = GetParam();
    ScratchFolder files;
    ScratchFolder captures;
    AudioClip(8000, 1, 2000).save(files.file("in.wav"));
    std::vector<std::string> args;
    for (const std::string& a : c.args)
        args.push_back(a == "IN" ? files.file("in.wav") : a == "OUT" ? files.file("out.wav") : a);
    const CommandRunner::Result r = CommandRunner(captures.root().string()).run(args);
    EXPECT_EQ(r.status, c.status) << r.err;

    std::vector<std::string> order_lines;
    std::vector<std::string> others;
    for (const std::string& line : lines_of(r.err))
        (line.rfind("UnitWarpedLattice::", 0) == 0 ? order_lines : others).push_back(line);
    EXPECT_EQ(order_lines, c.order_lines);
    if (c.status != 0) {
        // An error stays the one line after the effect's lines.
        ASSERT_EQ(others.size(), 1u) << r.err;
        EXPECT_EQ(lines_of(r.err).back(), others.back());
    } else {
        EXPECT_TRUE(others.empty()) << r.err;
    }
}

// Opening the effect sets both lattices to order 2; the first coefficient step of a
// render moves them to the Filter Order set.
const std::vector<std::string> kOpened = {"UnitWarpedLattice::SetOrder(2)", "UnitWarpedLattice::SetOrder(2)"};
const std::vector<std::string> kRenderedAt40 = {"UnitWarpedLattice::SetOrder(2)", "UnitWarpedLattice::SetOrder(2)",
                                                "UnitWarpedLattice::SetOrder(40)", "UnitWarpedLattice::SetOrder(40)"};

// A render that steps its filters, and one that fails after opening the effect.
const std::vector<std::string> kRender = {"render", "IN", "OUT", "--set", "Filter Order=40",
                                          "--set", "Step Time=0.01", "--tail", "0"};
const std::vector<std::string> kFailing = {"render", "IN", "OUT", "--bitmap-left", "/no/such.png"};

std::vector<std::string> with(std::vector<std::string> args, const std::string& extra, bool in_front = false) {
    args.insert(in_front ? args.begin() : args.end(), extra);
    return args;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Verbose,
    ::testing::Values(VerboseCase{"render", kRender, {}, 0},
                      VerboseCase{"render_verbose", with(kRender, "--verbose"), kRenderedAt40, 0},
                      VerboseCase{"verbose_before_the_command", with(kRender, "--verbose", true), kRenderedAt40, 0},
                      VerboseCase{"failing_render", kFailing, {}, 1},
                      VerboseCase{"failing_render_verbose", with(kFailing, "--verbose"), kOpened, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VerboseHelp, EveryCommandsHelpNamesTheOption) {
    ScratchFolder captures;
    const CommandRunner runner(captures.root().string());
    for (const char* command : {"render", "demo", "bank", "bitmap", "params"}) {
        const CommandRunner::Result r = runner.run({command, "--help"});
        EXPECT_EQ(r.status, 0) << command;
        EXPECT_NE(r.out.find("--verbose"), std::string::npos) << command;
    }
}

}  // namespace
}  // namespace tsv::test
