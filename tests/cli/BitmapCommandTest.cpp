// `tessivar bitmap` and the size of what it makes: every size it accepts gives a PNG that
// every reader of bitmaps takes, and its help says the same limits.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/CPngBitmapHelper.h"
#include "bitmap/PngCodec.h"
#include "tests/cli/AudioClip.h"
#include "tests/cli/CommandRunner.h"
#include "tests/support/ScratchFolder.h"

namespace tsv::test {
namespace {

TEST(BitmapCommand, MakesOnlySizesThatEveryReaderTakes) {
    ScratchFolder files;
    ScratchFolder captures;
    const CommandRunner runner(captures.root().string());
    const struct {
        const char* size;
        bool made;
    } cases[] = {
        {"16384x16384", false}, {"1415x1415", false}, {"16384x123", false}, {"16385x1", false},
        {"1414x1414", true},    {"16384x122", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string out = files.file(std::string(c.size) + ".png");
        const auto r = runner.run({"bitmap", "random", out, "--size", c.size, "--seed", "1"});
        EXPECT_EQ(r.status, c.made ? 0 : 1) << r.err;
        EXPECT_EQ(std::filesystem::exists(out), c.made);
        if (c.made) {
            vxfx::CPngBitmapHelper reader;
            EXPECT_NO_THROW(reader.load_image(out));
        } else {
            EXPECT_NE(r.err.find("out of range"), std::string::npos) << r.err;
        }
    }
    const auto help = runner.run({"bitmap", "--help"});
    EXPECT_NE(help.out.find(std::to_string(vxfx::PngCodec::max_side) + " per side"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find(std::to_string(vxfx::PngCodec::max_pixels) + " pixels"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace tsv::test

namespace tsv::test {
namespace {

// The tool under timeout(1), 5 seconds: a tool that waits is stopped (status 124). Its
// exit status and what it wrote to the standard error stream.
std::pair<int, std::string> run_with_deadline(const std::vector<std::string>& args) {
    std::string command = std::string("timeout 5 '") + TSV_CLI_BINARY + "'";
    for (const std::string& a : args) command += " '" + a + "'";
    FILE* pipe = ::popen((command + " 2>&1 >/dev/null </dev/null").c_str(), "r");
    if (pipe == nullptr) return {-1, {}};
    std::string err;
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) err.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
}

// Bitmaps and banks are read from regular files only: a FIFO (which would make the tool
// wait for a writer) or a device is refused at once with a one-line error.
TEST(ToolInputs, AreReadFromRegularFilesOnly) {
    ScratchFolder files;
    ScratchFolder captures;
    const CommandRunner runner(captures.root().string());
    const std::string fifo = files.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    AudioClip(8000, 1, 800).save(files.file("in.wav"));
    const struct {
        const char* what;
        std::vector<std::string> args;
    } cases[] = {
        {"bitmap input", {"bitmap", "invert", fifo, files.file("out.png")}},
        {"render bitmap", {"render", files.file("in.wav"), files.file("out.wav"), "--bitmap-left", fifo}},
        {"render bank", {"render", files.file("in.wav"), files.file("out.wav"), "--bank", fifo}},
        {"bank show", {"bank", "show", fifo}},
        {"bank export bitmap", {"bank", "export", files.file("b.xml"), "--bitmap-right", fifo}},
        {"a device", {"bank", "show", "/dev/zero"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [status, err] = run_with_deadline(c.args);
        EXPECT_EQ(status, 1) << err;
        EXPECT_TRUE(err.find("FIFO") != std::string::npos || err.find("device") != std::string::npos) << err;
    }
}


// In a folder like /tmp, what another user planted as the tool's input is refused at
// once: a link (which may lead to a file only the caller may read, whose render or
// image would then be anyone's) or a FIFO without a writer (which would hold the run).
TEST(ToolInputs, PlantedByAnotherUserInASharedFolderAreRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's files";
    constexpr uid_t kOther = 65534;
    ScratchFolder files;
    const std::string shared = files.file("shared");
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    AudioClip(8000, 1, 800).save(files.file("in.wav"));
    const std::string png = files.file("in.png");
    ASSERT_EQ(run_with_deadline({"bitmap", "random", png, "--size", "8x8", "--seed", "1"}).first, 0);
    const auto plant_link = [&](const std::string& name, const std::string& target) {
        const std::string path = shared + "/" + name;
        std::filesystem::create_symlink(target, path);
        EXPECT_EQ(::lchown(path.c_str(), kOther, kOther), 0);
        return path;
    };
    const std::string fifo = shared + "/in.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(::chown(fifo.c_str(), kOther, kOther), 0);
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* refusal;
    } cases[] = {
        {"render input through a link", {"render", plant_link("in.wav", files.file("in.wav")), files.file("o.wav")},
         "another user's link"},
        {"render input as a FIFO", {"render", fifo, files.file("o.wav")}, "another user's FIFO"},
        {"bitmap through a link", {"bitmap", "invert", plant_link("in.png", png), files.file("o.png")},
         "another user's link"},
        {"bank bitmap through a link", {"bank", "export", files.file("b.xml"), "--bitmap-left", shared + "/in.png"},
         "another user's link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [status, err] = run_with_deadline(c.args);
        EXPECT_EQ(status, 1) << err;
        EXPECT_NE(err.find(c.refusal), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace tsv::test
