#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "TempFolder.h"
#include "presets/BankFile.h"
#include "presets/PresetException.h"

namespace {

using tsv::test::TempFolder;
using vx::BankFile;
using vx::PresetException;

std::string failure_of(const std::function<void()>& action, const char* message) {
    try {
        action();
    } catch (const PresetException& e) {
        EXPECT_STREQ(e.what(), message);
        return e.get_detail();
    }
    ADD_FAILURE() << "no error";
    return {};
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(BankFile, ReadsTheWholeFile) {
    TempFolder folder;
    std::string text(300000, 'x');
    text += std::string("\0\xFF\n", 3);
    TempFolder::write(folder.path("bank.xml"), text);
    EXPECT_EQ(BankFile::read(folder.path("bank.xml")), text);
}

TEST(BankFile, ReadingWhatIsNoFileIsLoadFailed) {
    TempFolder folder;
    EXPECT_NE(failure_of([&] { BankFile::read(folder.path("missing.xml")); }, "Load failed").find("cannot be opened"),
              std::string::npos);
    EXPECT_NE(failure_of([&] { BankFile::read(folder.folder().string()); }, "Load failed").find("folder"),
              std::string::npos);
}

TEST(BankFile, AFileOverTheLimitIsRefusedUnread) {
    TempFolder folder;
    std::string path = folder.path("huge.xml");
    TempFolder::write(path, "<");
    std::filesystem::resize_file(path, BankFile::max_size + 1);  // sparse: costs no disk
    EXPECT_NE(failure_of([&] { BankFile::read(path); }, "Load failed").find("256 MiB"), std::string::npos);
}

TEST(BankFile, WritingReplacesTheFileAndLeavesNothingElse) {
    TempFolder folder;
    std::string path = folder.path("bank.xml");
    BankFile::write_replacing(path, "first");
    TempFolder::write(path, "old content that is longer");
    BankFile::write_replacing(path, "second");
    EXPECT_EQ(TempFolder::read(path), "second");
    EXPECT_EQ(names_in(folder.folder()), std::vector<std::string>{"bank.xml"});
}

// A link at the bank's name (perhaps planted by someone else in a shared folder) is
// replaced by the new bank; what it points to is never written.
TEST(BankFile, WritingAtALinkReplacesTheLinkNotItsTarget) {
    TempFolder folder;
    TempFolder::write(folder.path("real.xml"), "old");
    std::filesystem::create_symlink(folder.path("real.xml"), folder.path("link.xml"));
    BankFile::write_replacing(folder.path("link.xml"), "new");
    EXPECT_FALSE(std::filesystem::is_symlink(folder.path("link.xml")));
    EXPECT_EQ(TempFolder::read(folder.path("link.xml")), "new");
    EXPECT_EQ(TempFolder::read(folder.path("real.xml")), "old");
}

TEST(BankFile, AWriteThatCannotBeDoneIsSaveFailed) {
    TempFolder folder;
    failure_of([&] { BankFile::write_replacing(folder.path("no/such/folder/bank.xml"), "x"); }, "Save failed");
    failure_of([&] { BankFile::write_replacing(folder.folder().string(), "x"); }, "Save failed");
    EXPECT_TRUE(std::filesystem::is_directory(folder.folder()));
}

// A write that fails half-way (here: the file size limit of the process) keeps the old
// bank whole and leaves no temporary file behind.
TEST(BankFile, AFailedWriteKeepsTheOldFile) {
    TempFolder folder;
    std::string path = folder.path("bank.xml");
    TempFolder::write(path, "the old bank");

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string detail;
    try {
        BankFile::write_replacing(path, std::string(100000, 'x'));
    } catch (const PresetException& e) {
        detail = e.describe();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_NE(detail.find("Save failed"), std::string::npos) << detail;
    EXPECT_EQ(TempFolder::read(path), "the old bank");
    EXPECT_EQ(names_in(folder.folder()), std::vector<std::string>{"bank.xml"});
}

}  // namespace
