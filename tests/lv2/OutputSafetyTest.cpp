// The plug-in's side of unkind conditions it shares with the tool: sample rates out of
// the effect's range, and a bitmap save that fails half-way.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/LilvTestHost.h"
#include "tests/support/TestFiles.h"

namespace tsv::test {
namespace {

struct RateCase {
    const char* name;
    double rate;
    bool accepted;
};

std::ostream& operator<<(std::ostream& out, const RateCase& c) { return out << c.name; }

class InstanceRate : public ::testing::TestWithParam<RateCase> {};

// The same range as the tool's: 8 kHz to 768 kHz.
TEST_P(InstanceRate, OutsideTheEffectsRangeIsRefused) {
    HostOptions options;
    options.sample_rate = GetParam().rate;
    LilvTestHost host(options);
    EXPECT_EQ(host.ok(), GetParam().accepted);
    if (!GetParam().accepted) {
        bool said = false;
        for (const auto& line : host.log_lines()) said = said || line.find("cannot run at a sample rate") != std::string::npos;
        EXPECT_TRUE(said);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InstanceRate,
                         ::testing::Values(RateCase{"below_8k", 7999.0, false}, RateCase{"lowest", 8000.0, true},
                                           RateCase{"highest", 768000.0, true},
                                           RateCase{"above_768k", 768001.0, false},
                                           RateCase{"one_and_a_half_megahertz", 1536000.0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A save or an export that runs out of room (the process's file size limit stands in for
// a full disk) keeps the old file whole, leaves nothing else behind and says so plainly.
TEST(Lv2BitmapSave, AFailedSaveKeepsTheOldFileAndSaysSoOnce) {
    struct Case {
        const char* what;
        void (*send)(LilvTestHost&, const std::string&);
    };
    const Case cases[] = {
        {"bitmap save", [](LilvTestHost& h, const std::string& p) { h.send_bitmap_save(0, p); }},
        {"bank export", [](LilvTestHost& h, const std::string& p) { h.send_set_path("urn:vellacor:tessivar#bankExport", p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder dir;
        const std::string path = dir.file("kept file");
        std::ofstream(path, std::ios::binary) << "the old file";
        LilvTestHost host;
        ASSERT_TRUE(host.ok());
        host.send_get();
        host.settle();
        ASSERT_GT(host.last_png(0).size(), 1024u);
        host.clear_notifications();

        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        small.rlim_cur = 1024;
        auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        c.send(host, path);
        host.settle();
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, old_handler);

        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old file");
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.root())) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"kept file"});
        // One line that names the path and the failure once each.
        const auto count = [](const std::string& text, const std::string& part) {
            std::size_t n = 0;
            for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
            return n;
        };
        std::vector<std::string> failures;
        for (const auto& m : host.messages())
            if (m.find(path) != std::string::npos) failures.push_back(m);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(count(failures[0], path), 1u) << failures[0];
        EXPECT_EQ(count(failures[0], "annot write"), 1u) << failures[0];
        EXPECT_NE(failures[0].find("File too large"), std::string::npos) << failures[0];
    }
}

}  // namespace
}  // namespace tsv::test
