// Reads of regular files that never end or never answer.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "platform/files/RegularFile.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/StalledReads.h"

namespace tsv::test {
namespace {

using platform::RegularFile;
using namespace std::chrono_literals;

class ShortDeadline : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = RegularFile::deadline();
        RegularFile::set_deadline(300ms);
        path_ = (std::filesystem::temp_directory_path() / ("tsv-regular-" + std::to_string(::getpid()))).string();
        std::ofstream(path_, std::ios::binary) << "a few bytes of a file on a hung mount";
    }
    void TearDown() override {
        RegularFile::set_deadline(saved_);
        std::filesystem::remove(path_);
    }

    // The reason read() gives up with, and how long it took.
    std::string refusal(const std::string& path, std::chrono::duration<double>& took) {
        const auto start = std::chrono::steady_clock::now();
        std::string why = "(read)";
        try {
            RegularFile::read(path, std::uintmax_t(256) << 20);  // a bank's limit
        } catch (const RegularFile::Error& e) {
            why = e.what();
        }
        took = std::chrono::steady_clock::now() - start;
        return why;
    }

    std::chrono::milliseconds saved_{};
    std::string path_;
};

struct EndlessCase {
    const char* name;
    bool stalled;             // a file whose reads wait for good (else the path below)
    const char* path;         // an endless pseudo-file
    const char* reason;       // part of the refusal
};

std::ostream& operator<<(std::ostream& out, const EndlessCase& c) { return out << c.name; }

class UnendingRead : public ShortDeadline, public ::testing::WithParamInterface<EndlessCase> {};

// The reader gives up with a reason, long before the file would let it go, and never
// holds more than the read's limit in memory.
TEST_P(UnendingRead, IsRefusedInTime) {
    const EndlessCase& c = GetParam();
    std::chrono::duration<double> took{};
    std::string why;
    if (c.stalled) {
        StalledReads stall(path_);
        why = refusal(path_, took);
        EXPECT_EQ(stall.stalled(), 1u);
    } else {
        if (!std::filesystem::exists(c.path)) GTEST_SKIP() << c.path << " is not here";
        why = refusal(c.path, took);
    }
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_LT(took.count(), 2.0);
    rusage usage{};
    ASSERT_EQ(::getrusage(RUSAGE_SELF, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 128 * 1024) << "kB at the peak";
}

INSTANTIATE_TEST_SUITE_P(Cases, UnendingRead,
                         ::testing::Values(EndlessCase{"hung_mount", true, "", "does not answer"},
                                           EndlessCase{"pagemap", false, "/proc/self/pagemap", "more bytes than its size"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that answers slowly but keeps answering is read whole.
TEST_F(ShortDeadline, AFileThatAnswersIsReadWhole) {
    EXPECT_EQ(RegularFile::read(path_, 1 << 20), "a few bytes of a file on a hung mount");
    {
        StalledReads stall(path_);
        std::chrono::duration<double> took{};
        refusal(path_, took);
    }
    // The reader given up on ended once the file let it go; later reads are whole.
    EXPECT_EQ(RegularFile::read(path_, 1 << 20), "a few bytes of a file on a hung mount");
}


struct PlantedReadCase {
    const char* name;
    uid_t link_owner;     // of the link at the path read
    bool as_folder;       // the link names the folder the file is in, not the file
    bool read;            // else refused as another user's link
};

std::ostream& operator<<(std::ostream& out, const PlantedReadCase& c) { return out << c.name; }

class PlantedRead : public ::testing::TestWithParam<PlantedReadCase> {};

// In a folder like /tmp, a link another user planted is not followed to a file only
// the caller may read (whose content would go wherever the caller writes it); the
// caller's own links are.
TEST_P(PlantedRead, FollowsOnlyLinksOfTheCallers) {
    const PlantedReadCase& c = GetParam();
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's links";
    ScratchFolder scratch;
    const std::string shared = scratch.file("shared"), own = scratch.file("own");
    std::filesystem::create_directory(shared);
    std::filesystem::create_directory(own);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string secret = scratch.write("own/secret", "only the caller may read this");
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    const std::string link = shared + "/in";
    std::filesystem::create_symlink(c.as_folder ? own : secret, link);
    ASSERT_EQ(::lchown(link.c_str(), c.link_owner, c.link_owner), 0);
    const std::string path = c.as_folder ? link + "/secret" : link;
    std::string content, why;
    try {
        content = RegularFile::read(path, 1 << 20);
    } catch (const RegularFile::Error& e) {
        why = e.what();
    }
    if (c.read) {
        EXPECT_EQ(content, "only the caller may read this") << why;
    } else {
        EXPECT_EQ(content, "");
        EXPECT_NE(why.find("another user's link"), std::string::npos) << why;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedRead,
                         ::testing::Values(PlantedReadCase{"own_link", 0, false, true},
                                           PlantedReadCase{"foreign_link", 65534, false, false},
                                           PlantedReadCase{"foreign_link_as_a_folder", 65534, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tsv::test
