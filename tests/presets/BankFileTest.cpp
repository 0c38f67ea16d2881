/*
 * Exercises BankFile on real files in a ScratchFolder: reading a file whole, refusing what cannot
 * be read, and replacing a bank without harm to the old one. Tests of refusals go through
 * failure_of, which checks the message and hands back the detail for a closer look. Tests of
 * writing also list the folder, so that a leftover temporary file would show. The last test
 * changes limits of the whole process and puts them back before its final checks.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "presets/BankFile.h"
#include "presets/PresetException.h"
#include "tests/support/ScratchFolder.h"

namespace {

using tsv::test::ScratchFolder;
using vx::BankFile;
using vx::PresetException;

// Without an exception the test is marked as failed and the detail is empty, so a search in it
// fails too. Exceptions of other types pass through to the test framework.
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
    // directory_iterator gives no fixed order, so the names are sorted to make them comparable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(BankFile, ReadsTheWholeFile) {
    ScratchFolder folder;
    std::string text(300000, 'x');
    // The length 3 is needed because the literal starts with a NUL, at which a plain C string
    // would end. Reading has to keep the NUL, the byte that is no UTF-8 and the last line feed.
    text += std::string("\0\xFF\n", 3);
    tsv::test::write_file(folder.file("bank.xml"), text);
    EXPECT_EQ(BankFile::read(folder.file("bank.xml")), text);
}

TEST(BankFile, ReadingWhatIsNoFileIsLoadFailed) {
    ScratchFolder folder;
    EXPECT_NE(failure_of([&] { BankFile::read(folder.file("missing.xml")); }, "Load failed").find("cannot be opened"),
              std::string::npos);
    EXPECT_NE(failure_of([&] { BankFile::read(folder.root().string()); }, "Load failed").find("folder"),
              std::string::npos);
}

TEST(BankFile, AFileOverTheLimitIsRefusedUnread) {
    ScratchFolder folder;
    std::string path = folder.file("huge.xml");
    tsv::test::write_file(path, "<");
    // One byte past the limit is the smallest size that has to be refused.
    std::filesystem::resize_file(path, BankFile::max_size + 1);  // sparse: costs no disk
    EXPECT_NE(failure_of([&] { BankFile::read(path); }, "Load failed").find("256 MiB"), std::string::npos);
}

TEST(BankFile, WritingReplacesTheFileAndLeavesNothingElse) {
    ScratchFolder folder;
    std::string path = folder.file("bank.xml");
    BankFile::write_replacing(path, "first");
    // Longer than "second" on purpose: writing over it without cutting it short would leave a tail
    // behind.
    tsv::test::write_file(path, "old content that is longer");
    BankFile::write_replacing(path, "second");
    EXPECT_EQ(tsv::test::read_file(path), "second");
    EXPECT_EQ(names_in(folder.root()), std::vector<std::string>{"bank.xml"});
}

// A link at the bank's name (perhaps planted by someone else in a shared folder) is
// replaced by the new bank; what it points to is never written.
TEST(BankFile, WritingAtALinkReplacesTheLinkNotItsTarget) {
    ScratchFolder folder;
    tsv::test::write_file(folder.file("real.xml"), "old");
    std::filesystem::create_symlink(folder.file("real.xml"), folder.file("link.xml"));
    BankFile::write_replacing(folder.file("link.xml"), "new");
    EXPECT_FALSE(std::filesystem::is_symlink(folder.file("link.xml")));
    EXPECT_EQ(tsv::test::read_file(folder.file("link.xml")), "new");
    EXPECT_EQ(tsv::test::read_file(folder.file("real.xml")), "old");
}

TEST(BankFile, AWriteThatCannotBeDoneIsSaveFailed) {
    ScratchFolder folder;
    failure_of([&] { BankFile::write_replacing(folder.file("no/such/folder/bank.xml"), "x"); }, "Save failed");
    // Here the target is an existing folder, which must still be there afterwards.
    failure_of([&] { BankFile::write_replacing(folder.root().string(), "x"); }, "Save failed");
    EXPECT_TRUE(std::filesystem::is_directory(folder.root()));
}

// A write that fails half-way (here: the file size limit of the process) keeps the old
// bank whole and leaves no temporary file behind.
TEST(BankFile, AFailedWriteKeepsTheOldFile) {
    ScratchFolder folder;
    std::string path = folder.file("bank.xml");
    tsv::test::write_file(path, "the old bank");

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Only the soft limit drops; the hard limit stays, so the process may raise the soft one
    // again. 4096 is far below the 100000 bytes written below, so the write breaks off part-way.
    small.rlim_cur = 4096;
    // By default SIGXFSZ ends the process. When it is ignored, the write returns an error instead,
    // which is the case under test.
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
    EXPECT_EQ(tsv::test::read_file(path), "the old bank");
    EXPECT_EQ(names_in(folder.root()), std::vector<std::string>{"bank.xml"});
}

}  // namespace
