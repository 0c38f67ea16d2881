// Where the tool's outputs go when the user or the system is unkind: interrupted
// renders, devices, FIFOs, standard output and planted links as OUT, and a full disk.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/AudioClip.h"
#include "tests/cli/RunningCommand.h"
#include "tests/cli/TextFiles.h"
#include "tests/support/ScratchFolder.h"

namespace tsv::test {
namespace {

namespace fs = std::filesystem;

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Frames of a WAV/RF64 file held in memory, or -1 when libsndfile cannot read it.
long long frames_of_wav_bytes(const std::string& bytes, const ScratchFolder& scratch) {
    const std::string path = scratch.file("captured.wav");
    write_file(path, bytes);
    try {
        return static_cast<long long>(AudioClip::load(path).frames());
    } catch (const std::exception&) {
        return -1;
    }
}

// Drains a FIFO on its own thread. The FIFO is opened without waiting, before the
// writer exists; the end is the writer's close (never seen if nobody writes).
class FifoReader {
public:
    explicit FifoReader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK)) {
        thread_ = std::thread([this] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (fd_ >= 0 && !stop_ && std::chrono::steady_clock::now() < deadline) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0) continue;
                char buffer[1 << 16];
                const ssize_t n = ::read(fd_, buffer, sizeof buffer);
                if (n > 0) data_.append(buffer, static_cast<std::size_t>(n));
                else if (n == 0 && (p.revents & POLLHUP)) break;
            }
        });
    }
    ~FifoReader() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    // Waits for the writer's close (or gives up) and hands over what came.
    std::string finish(double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (thread_.joinable() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (done()) break;
        }
        stop_ = true;
        thread_.join();
        return data_;
    }

private:
    bool done() const {
        pollfd p{fd_, 0, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) && !(p.revents & POLLIN);
    }

    int fd_;
    std::atomic<bool> stop_{false};
    std::string data_;
    std::thread thread_;
};

class OutputSafety : public ::testing::Test {
protected:
    // Runs the command to its end (at most 60 s).
    void run(RunningCommand& command) {
        ASSERT_TRUE(command.wait(60.0)) << "the command did not end";
    }

    // Standard output into `out` (a file; empty: a pipe), standard error into err.
    RunningCommand::Streams streams(const std::string& out) const {
        RunningCommand::Streams s;
        s.out = out;
        s.err = err;
        return s;
    }

    ScratchFolder files;
    ScratchFolder captures;
    const std::string err = captures.file("stderr");
};

// ---- signals -----------------------------------------------------------------------

struct SignalCase {
    const char* name;
    int signal_number;
    int status;  // exit status; for SIGKILL the process cannot clean up itself
};

std::ostream& operator<<(std::ostream& out, const SignalCase& c) { return out << c.name; }

class Interrupted : public OutputSafety, public ::testing::WithParamInterface<SignalCase> {};

// The hidden file of out.wav, once the render has written into it.
std::string wait_for_staged_data(const ScratchFolder& folder) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& name : folder.entries()) {
            std::error_code ec;
            if (starts_with(name, ".out.wav.tmp-") && fs::file_size(folder.file(name), ec) > 0 && !ec) return name;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
}

void backdate(const std::string& path) {
    const timespec an_hour_ago[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), an_hour_ago, AT_SYMLINK_NOFOLLOW);
}

TEST_P(Interrupted, LeavesNoTemporaryFileAndExitsWithTheSignalsStatus) {
    AudioClip(8000, 1, 8000).save(files.file("in.wav"));
    write_file(files.file("out.wav"), "previous");
    const std::vector<std::string> before = files.entries();

    {
        // An hour of tail: far longer than the test waits.
        RunningCommand render({"render", files.file("in.wav"), files.file("out.wav"), "--tail", "3600"}, streams(captures.file("stdout")));
        const std::string staged = wait_for_staged_data(files);
        ASSERT_FALSE(staged.empty()) << "the render never wrote its temporary file";
        render.send(GetParam().signal_number);
        run(render);
        if (GetParam().signal_number != SIGKILL) {
            EXPECT_EQ(render.exit_status(), GetParam().status);
            const auto lines = messages(read_file(err));
            ASSERT_EQ(lines.size(), 1u) << read_file(err);
            EXPECT_TRUE(starts_with(lines[0], "tessivar: ")) << lines[0];
        } else {
            EXPECT_EQ(render.term_signal(), SIGKILL);
            // Nothing could run: the debris stays, until the next run over the same OUT
            // finds it stale (its writer gone and, here, an hour old).
            ASSERT_TRUE(fs::exists(files.file(staged)));
            backdate(files.file(staged));
            // Files of the same pattern that are not stale debris stay: a live writer's
            // (this process), a fresh one, another user's, and a different name's.
            const std::string live = ".out.wav.tmp-" + std::to_string(::getpid()) + "-AAAAAA";
            const std::string fresh = ".out.wav.tmp-999999999-BBBBBB";
            const std::string foreign = ".out.wav.tmp-999999998-CCCCCC";
            const std::string other = ".other.wav.tmp-999999997-DDDDDD";
            for (const auto& name : {live, fresh, foreign, other}) write_file(files.file(name), "x");
            for (const auto& name : {live, foreign, other}) backdate(files.file(name));
            const bool chowned = ::chown(files.file(foreign).c_str(), 65534, 65534) == 0;

            RunningCommand again({"render", files.file("in.wav"), files.file("out.wav"), "--tail", "0"}, streams(captures.file("stdout")));
            run(again);
            EXPECT_EQ(again.exit_status(), 0) << read_file(err);
            EXPECT_FALSE(fs::exists(files.file(staged)));
            for (const auto& name : {live, fresh, other}) EXPECT_TRUE(fs::exists(files.file(name))) << name;
            if (chowned) {
                EXPECT_TRUE(fs::exists(files.file(foreign)));
            }
            return;
        }
    }
    EXPECT_EQ(files.entries(), before);
    EXPECT_EQ(read_file(files.file("out.wav")), "previous");
}

INSTANTIATE_TEST_SUITE_P(Cases, Interrupted,
                         ::testing::Values(SignalCase{"sigint", SIGINT, 130}, SignalCase{"sigterm", SIGTERM, 143},
                                           SignalCase{"sighup", SIGHUP, 129},
                                           SignalCase{"sigkill_then_next_run_cleans", SIGKILL, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- devices, FIFOs, standard output, links ----------------------------------------

enum class Target {
    NullDevice,    // OUT is a private node of the null device (made with mknod)
    Fifo,          // OUT is a FIFO with a reader
    StandardOut,   // OUT is "-", standard output a pipe
    LinkToStdout,  // OUT is a link to /proc/self/fd/1, standard output a pipe
    LinkToVictim,  // OUT is a link, planted by someone, to a file that must not change
};

enum class Content { Wav, Png, Bank };

struct DeviceCase {
    const char* name;
    std::vector<std::string> args;  // "IN" and "OUT" stand for the prepared files
    Target target;
    Content content;
    long long frames = 0;  // frames of a WAV content
};

std::ostream& operator<<(std::ostream& out, const DeviceCase& c) { return out << c.name; }

class OutputTarget : public OutputSafety, public ::testing::WithParamInterface<DeviceCase> {};

bool has_content(const std::string& bytes, const DeviceCase& c, const ScratchFolder& scratch) {
    switch (c.content) {
        case Content::Wav: return frames_of_wav_bytes(bytes, scratch) == c.frames;
        case Content::Png: return starts_with(bytes, "\x89PNG\r\n\x1a\n");
        case Content::Bank: return starts_with(bytes, "<?xml") && bytes.find("<Bank ") != std::string::npos;
    }
    return false;
}

TEST_P(OutputTarget, IsWrittenIntoAndStaysWhatItWas) {
    const DeviceCase& c = GetParam();
    AudioClip(8000, 2, 4000).save(files.file("in.wav"));
    const std::string out = c.target == Target::StandardOut ? "-" : files.file("out");
    switch (c.target) {
        case Target::NullDevice:
            if (::mknod(out.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                GTEST_SKIP() << "cannot make a device node here (needs root): " << std::strerror(errno);
            break;
        case Target::Fifo: ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0); break;
        case Target::StandardOut: break;
        case Target::LinkToStdout: fs::create_symlink("/proc/self/fd/1", out); break;
        case Target::LinkToVictim:
            write_file(files.file("victim"), "secret");
            fs::create_symlink(files.file("victim"), out);
            break;
    }
    const std::vector<std::string> before = files.entries();
    std::vector<std::string> args;
    for (const auto& a : c.args) args.push_back(a == "IN" ? files.file("in.wav") : a == "OUT" ? out : a);
    const bool to_pipe = c.target == Target::StandardOut || c.target == Target::LinkToStdout;

    std::unique_ptr<FifoReader> reader;
    if (c.target == Target::Fifo) reader = std::make_unique<FifoReader>(out);
    // Run in the scratch folder, where a file named "-" would show.
    RunningCommand::Streams io = streams(to_pipe ? std::string() : captures.file("stdout"));
    io.folder = files.root().string();
    RunningCommand command(args, io);
    run(command);
    EXPECT_EQ(command.exit_status(), 0) << read_file(err);

    struct stat info {};
    if (c.target != Target::StandardOut) {
        ASSERT_EQ(::lstat(out.c_str(), &info), 0);
    }
    switch (c.target) {
        case Target::NullDevice: EXPECT_TRUE(S_ISCHR(info.st_mode)) << "the device was replaced"; break;
        case Target::Fifo:
            EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO was replaced";
            EXPECT_TRUE(has_content(reader->finish(10.0), c, captures)) << "the reader did not get the file";
            break;
        case Target::StandardOut:
        case Target::LinkToStdout:
            EXPECT_TRUE(has_content(command.output(), c, captures)) << command.output().substr(0, 64);
            if (c.target == Target::LinkToStdout) {
                EXPECT_TRUE(S_ISLNK(info.st_mode));
            }
            break;
        case Target::LinkToVictim:
            EXPECT_EQ(read_file(files.file("victim")), "secret") << "written through the planted link";
            EXPECT_TRUE(S_ISREG(info.st_mode)) << "the link was not replaced";
            EXPECT_TRUE(has_content(read_file(out), c, captures));
            break;
    }
    EXPECT_EQ(files.entries(), before);  // no file named "-", no temporary file
}

const std::vector<std::string> kRender = {"render", "IN", "OUT", "--tail", "0.5"};
const std::vector<std::string> kDemo = {"demo", "OUT"};
const std::vector<std::string> kBitmap = {"bitmap", "random", "OUT", "--size", "16x16", "--seed", "3"};
const std::vector<std::string> kBank = {"bank", "export", "OUT"};
constexpr long long kRenderFrames = 4000 + 4000;  // input + 0.5 s of tail at 8000 Hz

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputTarget,
    ::testing::Values(DeviceCase{"render_into_a_device", kRender, Target::NullDevice, Content::Wav},
                      DeviceCase{"demo_into_a_device", kDemo, Target::NullDevice, Content::Wav},
                      DeviceCase{"bank_export_into_a_device", kBank, Target::NullDevice, Content::Bank},
                      DeviceCase{"render_into_a_fifo", kRender, Target::Fifo, Content::Wav, kRenderFrames},
                      DeviceCase{"bank_export_into_a_fifo", kBank, Target::Fifo, Content::Bank},
                      DeviceCase{"render_to_standard_output", kRender, Target::StandardOut, Content::Wav, kRenderFrames},
                      DeviceCase{"demo_to_standard_output", kDemo, Target::StandardOut, Content::Wav, 44100 * 7},
                      DeviceCase{"bitmap_to_standard_output", kBitmap, Target::StandardOut, Content::Png},
                      DeviceCase{"bank_export_to_standard_output", kBank, Target::StandardOut, Content::Bank},
                      DeviceCase{"render_through_a_link_to_standard_output", kRender, Target::LinkToStdout,
                                 Content::Wav, kRenderFrames},
                      DeviceCase{"bank_export_at_a_planted_link", kBank, Target::LinkToVictim, Content::Bank},
                      DeviceCase{"bitmap_at_a_planted_link", kBitmap, Target::LinkToVictim, Content::Png}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a full disk -------------------------------------------------------------------

// A 1 MiB tmpfs holding OUT's old content and a filler that leaves about 200 kB free.
class FullDisk : public OutputSafety {
protected:
    void SetUp() override {
        disk_ = files.file("disk");
        fs::create_directory(disk_);
        if (::geteuid() != 0 || ::mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=1m") != 0)
            GTEST_SKIP() << "needs root to mount a small tmpfs: the full-disk cases are skipped";
        mounted_ = true;
        write_file(disk_ + "/filler", std::string(800 * 1024, 'f'));
    }
    void TearDown() override {
        if (mounted_) ::umount2(disk_.c_str(), MNT_DETACH);
    }

    std::string disk_;
    bool mounted_ = false;
};

struct FullDiskCase {
    const char* name;
    std::vector<std::string> args;  // "IN", "OUT"
    const char* out_name;
    const char* old_content;
};

std::ostream& operator<<(std::ostream& out, const FullDiskCase& c) { return out << c.name; }

class FullDiskOutput : public FullDisk, public ::testing::WithParamInterface<FullDiskCase> {};

TEST_P(FullDiskOutput, FailsInOneLineNamingOutAndKeepsTheOldFile) {
    const FullDiskCase& c = GetParam();
    AudioClip(8000, 2, 8000).save(files.file("in.wav"));
    const std::string out = disk_ + "/" + c.out_name;
    write_file(out, c.old_content);
    std::vector<std::string> before;
    for (const auto& e : fs::directory_iterator(disk_)) before.push_back(e.path().filename().string());

    std::vector<std::string> args;
    for (const auto& a : c.args) args.push_back(a == "IN" ? files.file("in.wav") : a == "OUT" ? out : a);
    RunningCommand command(args, streams(captures.file("stdout")));
    run(command);
    EXPECT_EQ(command.exit_status(), 1);
    const auto lines = messages(read_file(err));
    ASSERT_EQ(lines.size(), 1u) << read_file(err);
    EXPECT_NE(lines[0].find(out), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find(".tmp-"), std::string::npos) << lines[0];
    EXPECT_EQ(read_file(out), c.old_content);
    std::vector<std::string> after;
    for (const auto& e : fs::directory_iterator(disk_)) after.push_back(e.path().filename().string());
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FullDiskOutput,
    ::testing::Values(FullDiskCase{"render", {"render", "IN", "OUT", "--tail", "10"}, "out.wav", "old audio"},
                      FullDiskCase{"demo", {"demo", "OUT"}, "demo.wav", "old demo"},
                      FullDiskCase{"bitmap", {"bitmap", "random", "OUT", "--size", "512x512"}, "old.png",
                                   "\x89PNG old image"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tsv::test
