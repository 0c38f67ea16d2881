// Outputs in a folder that other users share: links and FIFOs they planted, the mode
// and owner of a file replaced for them, FIFOs without a reader.
#include <gtest/gtest.h>

#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/OutputFile.h"
#include "tests/support/ScratchFolder.h"

namespace {

// The modes staged files are created with, by the open calls of this process.
std::mutex g_modes_lock;
std::vector<unsigned> g_created_modes;

int record_open(const char* name, const char* path, int flags, va_list rest) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) mode = va_arg(rest, mode_t);
    if ((flags & O_CREAT) && std::string_view(path).find(".tmp-") != std::string_view::npos) {
        std::lock_guard<std::mutex> hold(g_modes_lock);
        g_created_modes.push_back(mode & ~[] {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            return mask;
        }());
    }
    using Open = int (*)(const char*, int, ...);
    static const auto real_open = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "open"));
    static const auto real_open64 = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "open64"));
    return (std::string_view(name) == "open" ? real_open : real_open64)(path, flags, mode);
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const int fd = record_open("open", path, flags, rest);
    va_end(rest);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const int fd = record_open("open64", path, flags, rest);
    va_end(rest);
    return fd;
}

namespace tsv::test {
namespace {

namespace fs = std::filesystem;
using platform::OutputFile;
using namespace std::chrono_literals;

constexpr uid_t kOtherUser = 65534;  // nobody
constexpr gid_t kOtherGroup = 65534;

// A folder like /tmp (sticky, everyone may write) holding what another user planted,
// and a private folder beside it with the files they aim at.
class SharedFolder : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's files";
        shared_ = scratch_.file("shared");
        private_ = scratch_.file("private");
        fs::create_directory(shared_);
        fs::create_directory(private_);
        ASSERT_EQ(::chmod(shared_.c_str(), 01777), 0);
        write_file(victim(), "the other file, long enough to show a tail");
        std::lock_guard<std::mutex> hold(g_modes_lock);
        g_created_modes.clear();
    }

    std::string shared(const std::string& name) const { return shared_ + "/" + name; }
    std::string victim() const { return private_ + "/victim"; }

    // Plants a link at name, owned by uid (the link itself).
    std::string plant_link(const std::string& name, const std::string& target, uid_t uid) const {
        const std::string path = shared(name);
        fs::create_symlink(target, path);
        EXPECT_EQ(::lchown(path.c_str(), uid, uid), 0);
        return path;
    }

    // Writes and commits "new" at destination, within a few seconds; the error text
    // when it fails, "" when it did not.
    static std::string write_new(const std::string& destination, OutputFile::Accept accept = OutputFile::Accept::AnyOutput) {
        auto attempt = std::async(std::launch::async, [destination, accept]() -> std::string {
            try {
                OutputFile out(destination, accept);
                out.write("new");
                out.commit();
                return "";
            } catch (const std::exception& e) {
                return e.what();
            }
        });
        if (attempt.wait_for(5s) != std::future_status::ready) {
            // Whatever waits on a FIFO goes on once it has a reader.
            const int reader = ::open(destination.c_str(), O_RDONLY | O_NONBLOCK);
            attempt.wait();
            if (reader >= 0) ::close(reader);
            return "(it waited)";
        }
        return attempt.get();
    }

    tsv::test::ScratchFolder scratch_;
    std::string shared_, private_;
};

class Planted;

struct PlantedCase {
    const char* name;
    // Plants what the other user leaves at the output's place; returns the output path.
    std::function<std::string(Planted&)> plant;
    const char* refusal;  // part of the error; nullptr: written, as a new regular file there
};

std::ostream& operator<<(std::ostream& out, const PlantedCase& c) { return out << c.name; }

class Planted : public SharedFolder, public ::testing::WithParamInterface<PlantedCase> {
public:
    using SharedFolder::plant_link;
    using SharedFolder::shared;
    using SharedFolder::victim;
    int reader = -1;  // of a planted FIFO, for the whole test

    // Plants a link of the other user's in a folder of theirs (not shared, not sticky).
    std::string plant_in_their_folder(const std::string& name, const std::string& target) {
        const std::string folder = scratch_.file("theirs");
        if (!fs::exists(folder)) {
            fs::create_directory(folder);
            EXPECT_EQ(::chmod(folder.c_str(), 0755), 0);
            EXPECT_EQ(::chown(folder.c_str(), kOtherUser, kOtherGroup), 0);
        }
        const std::string path = folder + "/" + name;
        fs::create_symlink(target, path);
        EXPECT_EQ(::lchown(path.c_str(), kOtherUser, kOtherGroup), 0);
        return path;
    }

protected:
    void TearDown() override {
        if (reader >= 0) ::close(reader);
        SharedFolder::TearDown();
    }
};

// Whatever another user planted, no file but the output changes, the output is never
// written through a link, and nothing waits.
TEST_P(Planted, NothingElseIsWrittenAndNothingWaits) {
    const PlantedCase& c = GetParam();
    const std::string out = c.plant(*this);
    const std::string before = read_file(victim());

    const std::string error = write_new(out);
    EXPECT_EQ(read_file(victim()), before) << "written through to another file";
    if (c.refusal) {
        EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    } else {
        EXPECT_EQ(error, "");
        struct stat info {};
        ASSERT_EQ(::lstat(out.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode)) << "the link was not replaced";
        EXPECT_EQ(read_file(out), "new");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Planted,
    ::testing::Values(
        PlantedCase{"own_link_through_proc_root",
                    [](Planted& f) { return f.plant_link("out", "/proc/self/root" + f.victim(), ::geteuid()); },
                    nullptr},
        PlantedCase{"foreign_link_through_proc_root",
                    [](Planted& f) { return f.plant_link("out", "/proc/self/root" + f.victim(), kOtherUser); },
                    "another user's link"},
        PlantedCase{"foreign_link_to_a_file",
                    [](Planted& f) { return f.plant_link("out", f.victim(), kOtherUser); }, "another user's link"},
        PlantedCase{"foreign_link_to_our_standard_output",
                    [](Planted& f) { return f.plant_link("out", "/proc/self/fd/1", kOtherUser); },
                    "another user's link"},
        PlantedCase{"foreign_link_to_a_device",
                    [](Planted& f) { return f.plant_link("out", "/dev/null", kOtherUser); }, "another user's link"},
        PlantedCase{"foreign_link_as_a_folder",
                    [](Planted& f) {
                        f.plant_link("dir", fs::path(f.victim()).parent_path().string(), kOtherUser);
                        return f.shared("dir/victim");
                    },
                    "another user's link"},
        PlantedCase{"foreign_fifo_with_a_reader",
                    [](Planted& f) {
                        const std::string fifo = f.shared("out");
                        EXPECT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
                        EXPECT_EQ(::chown(fifo.c_str(), kOtherUser, kOtherGroup), 0);
                        f.reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
                        return fifo;
                    },
                    "another user's FIFO"},
        PlantedCase{"their_link_to_a_device_in_a_folder_of_theirs",
                    [](Planted& f) { return f.plant_in_their_folder("out", "/dev/null"); }, "another user's link"},
        PlantedCase{"their_link_to_the_devices_folder_in_a_folder_of_theirs",
                    [](Planted& f) { return f.plant_in_their_folder("dev", "/dev") + "/null"; },
                    "another user's link"},
        PlantedCase{"their_link_to_a_fifo_of_ours_that_is_read",
                    [](Planted& f) {
                        const std::string fifo = fs::path(f.victim()).parent_path().string() + "/fifo";
                        EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
                        f.reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
                        return f.plant_in_their_folder("out", fifo);
                    },
                    "another user's link"},
        PlantedCase{"own_fifo_without_a_reader",
                    [](Planted& f) {
                        const std::string fifo = f.shared("out");
                        EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
                        return fifo;
                    },
                    "nobody reads"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReplacedCase {
    const char* name;
    unsigned mode;  // of the file replaced
    uid_t uid;
    gid_t gid;
};

std::ostream& operator<<(std::ostream& out, const ReplacedCase& c) { return out << c.name; }

class Replaced : public SharedFolder, public ::testing::WithParamInterface<ReplacedCase> {};

// The new file is never readable by more users than the old one, not even while it is
// written, and it stays its owner's.
TEST_P(Replaced, KeepsModeAndOwnerFromTheStart) {
    const ReplacedCase& c = GetParam();
    const std::string out = shared("kept");
    write_file(out, "old");
    ASSERT_EQ(::chown(out.c_str(), c.uid, c.gid), 0);
    ASSERT_EQ(::chmod(out.c_str(), c.mode), 0);
    const mode_t saved_mask = ::umask(022);
    const std::string error = write_new(out);
    ::umask(saved_mask);
    ASSERT_EQ(error, "");

    struct stat info {};
    ASSERT_EQ(::stat(out.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.mode);
    EXPECT_EQ(info.st_uid, c.uid);
    EXPECT_EQ(info.st_gid, c.gid);
    std::lock_guard<std::mutex> hold(g_modes_lock);
    ASSERT_EQ(g_created_modes.size(), 1u);
    EXPECT_EQ(g_created_modes[0] & ~c.mode, 0u) << std::oct << "created " << g_created_modes[0];
}

INSTANTIATE_TEST_SUITE_P(Cases, Replaced,
                         ::testing::Values(ReplacedCase{"private_own_file", 0600, 0, 0},
                                           ReplacedCase{"group_file_of_another_user", 0640, kOtherUser, kOtherGroup},
                                           ReplacedCase{"private_file_of_another_user", 0600, kOtherUser, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// An output that must be a regular file refuses a FIFO or a device at once, as it
// opens: the type seen earlier counts for nothing.
TEST_F(SharedFolder, RegularFilesOnlyRefusesFifosAndDevicesAsItOpens) {
    const std::string fifo = shared("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    for (const std::string& path : {fifo, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        const std::string error = write_new(path, OutputFile::Accept::RegularFiles);
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    }
    char byte;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "the FIFO was written into";
    ::close(reader);
}

}  // namespace
}  // namespace tsv::test
