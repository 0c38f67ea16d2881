// The `tessivar bank` command, run as a user runs it.
#include <gtest/gtest.h>

#include <cstdio>

#include "EffectRig.h"
#include "tests/support/ScratchFolder.h"

namespace {

using tsv::test::ScratchFolder;

// Starts the command line program through a shell and checks its exit status, its printed text and
// the files it leaves. tessivar() runs it and returns the status with the output; the tests keep
// their files in a scratch folder and quote the paths for the shell. An exported bank is loaded
// into a real effect, or edited as text and shown again, so what the command writes is also read
// back.
struct Result {
    int status;
    std::string out;  // standard output and standard error together
};

// The arguments go to the shell as they are, so the caller quotes them. A status of -1 means that
// the pipe could not be opened or the program did not exit normally.
Result tessivar(const std::string& arguments) {
    Result result{-1, {}};
    FILE* pipe = ::popen((std::string("'") + TSV_CLI_PATH + "' " + arguments + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
    int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(BankCommand, ExportsABankThatTheEffectLoads) {
    ScratchFolder folder;
    const std::string path = folder.file("my bank.xml");
    Result r = tessivar("bank export '" + path + "' --set 'Delay L=0.75' --set 6=0.5 --bitmap-right '#1'");
    // One value is set by name, the other by index. The quotes around #1 matter: a shell takes an
    // unquoted word starting with # as a comment.
    ASSERT_EQ(r.status, 0) << r.out;

    auto effect = tsv::test::make_effect();
    effect->import_from_xml(path);
    EXPECT_EQ(effect->get_parameter(2), 0.75f);
    EXPECT_EQ(effect->get_parameter(6), 0.5f);
    EXPECT_EQ(effect->get_bitmap64(1), tsv::test::bitmap_text(1));
    EXPECT_EQ(effect->program(5).get_b64BitmapString(true), "#0");
}

TEST(BankCommand, ShowsThePresetsOfABank) {
    ScratchFolder folder;
    const std::string path = folder.file("bank.xml");
    ASSERT_EQ(tessivar("bank export '" + path + "' --set 'Mix=0.25'").status, 0);
    // The search for the second preset starts one character past the first, so Foreign lands in
    // slot 1 and the last of the 16 moves beyond the slots.
    std::string text = tsv::test::read_file(path);
    // A 17th preset, and one of another effect in slot 1.
    text.insert(text.find("\t<Preset name=\"Default\"", text.find("\t<Preset ") + 1),
                "\t<Preset name=\"Foreign\" plugin=\"Other\"><param id=\"Mix\" value=\"1\" /></Preset>\n");
    tsv::test::write_file(path, text);

    Result r = tessivar("bank show '" + path + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("17 presets"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("256x256 PNG"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("default image 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("0.25"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Foreign"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(not loaded: a preset of \"Other\")"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(not loaded: beyond the 16 slots)"), std::string::npos) << r.out;
}

TEST(BankCommand, BadInputIsAOneLineErrorAndLeavesTheFile) {
    ScratchFolder folder;
    const std::string path = folder.file("bank.xml");
    // Known content, so that a failing export can be seen to leave the file alone.
    tsv::test::write_file(path, "keep me");
    tsv::test::write_file(folder.file("broken.xml"), "<Bank name='x'><Preset");
    const std::pair<std::string, std::string> cases[] = {
        {"bank export '" + path + "' --set 'No Such=1'", "unknown parameter"},
        {"bank export '" + path + "' --bitmap-left '" + folder.file("missing.png") + "'", "left bitmap"},
        {"bank export '" + folder.file("no folder/bank.xml") + "'", "Save failed"},
        {"bank show '" + folder.file("missing.xml") + "'", "Load failed"},
        {"bank show '" + folder.file("broken.xml") + "'", "Load failed: not well-formed XML"},
        {"bank show", "one FILE.xml"},
        {"bank import x.xml", "unknown action"},
    };
    for (const auto& [arguments, message] : cases) {
        Result r = tessivar(arguments);
        EXPECT_EQ(r.status, 1) << arguments;
        // The search starts before the closing newline, so it finds the end of the line before the
        // last. With a single line it finds nothing, and npos + 1 wraps to 0, the whole text.
        std::string last = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
        EXPECT_NE(last.find("tessivar bank: "), std::string::npos) << r.out;
        EXPECT_NE(last.find(message), std::string::npos) << r.out;
    }
    EXPECT_EQ(tsv::test::read_file(path), "keep me");
}

}  // namespace
