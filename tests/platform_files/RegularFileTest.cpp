// Reads of regular files that never end or never answer.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "platform/files/RegularFile.h"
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

}  // namespace
}  // namespace tsv::test
