// The bundle in lilv's own tools and the Turtle against the installed LV2
// specifications, as a user's machine sees them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"

namespace tsv::test {
namespace {

// A status of -1 stands for a command that could not be started or did not exit normally, so
// comparing with 0 catches that as well as an ordinary failure.
struct Result {
    int status = -1;
    std::string output;
};

// Runs a fixed command line of the test through the shell, stdout and stderr together.
Result run(const std::string& command) {
    Result r;
    // The redirection is appended as text, so in a pipeline or list it would cover only the last
    // command.
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, n);
    // pclose waits for the shell and returns a wait status, which is why it comes after the read
    // loop has reached end of file. The exit code can be taken from it only if the process exited
    // by itself.
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Against the LV2 specifications as Debian installs them (lv2-dev), not against
// whatever other plug-ins happen to be installed beside them.
TEST(Lv2Tools, SordValidateAcceptsTheBundle) {
    // The grep keeps only Turtle files lying directly in a bundle folder, and the unquoted
    // substitution splits the list into one argument per file.
    const Result r = run("sord_validate $(dpkg -L lv2-dev | grep -E '^/usr/lib/lv2/[^/]+[.]lv2/[^/]+[.]ttl$') " +
                         quoted(TSV_LV2_BUNDLE_DIR) + "/*.ttl");
    EXPECT_EQ(r.status, 0) << r.output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.output, m, std::regex("Found ([0-9]+) errors among ([0-9]+) files"))) << r.output;
    EXPECT_EQ(m[1], "0") << r.output;
    // If the package listing came back empty, the bundle's own few files would still validate
    // without errors; the file count exposes that.
    EXPECT_GT(std::stoi(m[2]), 50) << "the LV2 specifications were not found";
    EXPECT_EQ(r.output.find("warning"), std::string::npos) << r.output;
}

TEST(Lv2Tools, Lv2validateAcceptsTheBundleWithItsPresets) {
    // The wildcard below would silently pass over an absent presets.ttl, and the validation would
    // succeed without having seen a preset.
    ASSERT_FALSE(read_bytes(std::string(TSV_LV2_BUNDLE_DIR) + "/presets.ttl").empty());
    const Result r = run("lv2_validate " + quoted(TSV_LV2_BUNDLE_DIR) + "/*.ttl");
    EXPECT_EQ(r.status, 0) << r.output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.output, m, std::regex("Found ([0-9]+) errors"))) << r.output;
    EXPECT_EQ(m[1], "0") << r.output;
}

TEST(Lv2Tools, Lv2infoListsTheSixteenFactoryPresets) {
    const Result r = run("lv2info urn:vellacor:tessivar");
    ASSERT_EQ(r.status, 0) << r.output;
    const auto from = r.output.find("\tPresets:");
    ASSERT_NE(from, std::string::npos) << r.output;
    // If no port heading follows, to is npos and substr takes the rest of the output.
    const auto to = r.output.find("\tPort 0:", from);
    std::istringstream lines(r.output.substr(from, to - from));
    std::string line;
    std::getline(lines, line);  // "Presets:" and the first name
    // The tab and "Presets:" fill positions 0 to 8, so a search from 10 finds a name on the
    // heading's own line, or npos if there is none. Later lines count one each unless blank.
    int presets = line.find_first_not_of(" \t", 10) != std::string::npos ? 1 : 0;
    while (std::getline(lines, line))
        if (line.find_first_not_of(" \t") != std::string::npos) ++presets;
    EXPECT_EQ(presets, 16) << r.output.substr(from, to - from);
    EXPECT_NE(r.output.find("Tempo Echo"), std::string::npos);
}

TEST(Lv2Tools, Lv2infoListsThePluginWithAllPorts) {
    const Result r = run("lv2info urn:vellacor:tessivar");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Name:              Tessivar"), std::string::npos) << r.output;
    // The newline and single tab tie the match to port headings, so the word Port elsewhere in the
    // output is not counted.
    const std::regex port("\\n\\tPort ([0-9]+):");
    int ports = 0;
    for (auto it = std::sregex_iterator(r.output.begin(), r.output.end(), port); it != std::sregex_iterator(); ++it)
        ++ports;
    EXPECT_EQ(ports, 63);
    for (const char* symbol : {"pre_delay_l", "reverse_r", "filter_order", "in_l", "out_r", "scan_l", "notify"})
        EXPECT_NE(r.output.find(std::string("Symbol:      ") + symbol + "\n"), std::string::npos) << symbol;
}

// GStreamer's lv2 element takes a plug-in as an audio filter only when its audio ports
// form one input and one output group. Its registry goes to the test's own folder.
TEST(Lv2Tools, GstreamerListsThePluginAsAnAudioFilter) {
    // command -v is answered by the shell itself, so a machine without GStreamer skips the test
    // instead of failing it.
    if (run("command -v gst-inspect-1.0").status != 0) GTEST_SKIP() << "gst-inspect-1.0 is not installed";
    ScratchFolder dir;
    const std::string env = "GST_REGISTRY=" + quoted(dir.file("registry.bin")) + " ";
    const Result all = run(env + "gst-inspect-1.0 lv2");
    ASSERT_EQ(all.status, 0) << all.output;
    EXPECT_NE(all.output.find("urn-vellacor-tessivar: Tessivar"), std::string::npos) << all.output;
    const Result element = run(env + "gst-inspect-1.0 urn-vellacor-tessivar");
    ASSERT_EQ(element.status, 0) << element.output;
    EXPECT_NE(element.output.find("+----GstAudioFilter"), std::string::npos) << element.output;
    EXPECT_NE(element.output.find("channels: 2"), std::string::npos) << element.output;
}

TEST(Lv2Tools, Lv2benchRunsThePlugin) {
    const Result r = run("lv2bench -n 48000 -b 512 urn:vellacor:tessivar");
    ASSERT_EQ(r.status, 0) << r.output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.output, m, std::regex("([0-9.]+) urn:vellacor:tessivar"))) << r.output;
    // The captured number is what lv2bench prints before the URI; only its being positive is
    // checked, as speed differs between machines.
    EXPECT_GT(std::stod(m[1]), 0.0);
}

// lv2apply renders through the bundle one frame per run; `tessivar render` with
// blocks of one frame drives the same component and must give the same samples.
TEST(Lv2Tools, Lv2applyEqualsTessivarRender) {
    if (std::strlen(TSV_CLI_PATH) == 0) GTEST_SKIP() << "the tessivar command is not built";
    ScratchFolder dir;
    const int rate = 48000;
    std::vector<float> l(rate / 2, 0.0f), r(rate / 2, 0.0f);
    std::uint32_t seed = 99;
    for (int i = 0; i < rate / 8; ++i) {
        // A fixed seed repeats the same noise in each run. Unsigned arithmetic wraps at 32 bits;
        // the shift leaves 24 bits, and dividing by 2^24 gives [0, 1), so the samples lie in
        // [-0.5, 0.5). A shifted value of 8388608, for instance, becomes 0.
        seed = seed * 1664525u + 1013904223u;
        l[i] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        r[i] = 0.5f * std::sin(i * 0.01f);
    }
    write_wav(dir.file("in.wav"), rate, l, r);

    const std::vector<std::pair<std::string, std::string>> settings = {
        {"delay_l", "0.05"}, {"delay_r", "0.08"}, {"feedback_ll", "0.5"}, {"feedback_rl", "0.3"},
        {"step_time", "0.01"}, {"filter_order", "20"}, {"sat_l", "0.3"}, {"reverse_r", "1"},
    };
    // Entry i names the same parameter as settings[i], so both lists must keep the same length and
    // order.
    const std::vector<std::string> names = {"Delay L", "Delay R", "Feedback LL", "Feedback RL",
                                            "Step Time", "Filter Order", "Sat L", "5"};
    std::string apply = "lv2apply -i " + quoted(dir.file("in.wav")) + " -o " + quoted(dir.file("lv2.wav"));
    std::string render = quoted(TSV_CLI_PATH) + " render " + quoted(dir.file("in.wav")) + " " +
                         quoted(dir.file("cli.wav")) + " --block 1 --tail 0";
    for (std::size_t i = 0; i < settings.size(); ++i) {
        apply += " -c " + settings[i].first + " " + settings[i].second;
        // The whole assignment is quoted because names contain spaces, as in 'Delay L=0.05'.
        render += " --set " + quoted(names[i] + "=" + settings[i].second);
    }
    apply += " urn:vellacor:tessivar";
    const Result a = run(apply);
    ASSERT_EQ(a.status, 0) << a.output;
    const Result c = run(render);
    ASSERT_EQ(c.status, 0) << c.output;

    int rate_a = 0, rate_c = 0;
    std::vector<float> al, ar, cl, cr;
    ASSERT_TRUE(read_wav(dir.file("lv2.wav"), rate_a, al, ar));
    ASSERT_TRUE(read_wav(dir.file("cli.wav"), rate_c, cl, cr));
    EXPECT_EQ(rate_a, rate_c);
    // This must stop the test on a mismatch, since the loop below indexes both renders by the
    // length of the first.
    ASSERT_EQ(al.size(), cl.size());
    // The length itself means no difference. Comparing bytes is stricter than ==: 0.0 and -0.0
    // count as different.
    std::size_t first_difference = al.size();
    for (std::size_t i = 0; i < al.size() && first_difference == al.size(); ++i)
        if (std::memcmp(&al[i], &cl[i], sizeof(float)) != 0 || std::memcmp(&ar[i], &cr[i], sizeof(float)) != 0)
            first_difference = i;
    EXPECT_EQ(first_difference, al.size()) << "the renders part at frame " << first_difference;
    float peak = 0.0f;
    // The input is silent from frame 6000 (48000 / 8) on, so any level found there comes from the
    // effect.
    for (std::size_t i = rate / 8; i < al.size(); ++i) peak = std::max(peak, std::fabs(al[i]));
    EXPECT_GT(peak, 1e-3f) << "no echo: the comparison would prove nothing";
}

}  // namespace
}  // namespace tsv::test
