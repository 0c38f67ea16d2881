// The processor's job thread while process() goes on rendering: every block copies the
// values that play into the effect's live slot (slot 0), and a job that fills the slots
// must still hand over what it read. The job is held inside a bank import, after the
// slots are filled, while it reads the default image slot 0 names, so that blocks
// render at that moment. (A program of its own: the held reads are interposed, as the
// audio-thread tests' system-call counting is.)
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "parameters/ParameterEntries.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/StalledReads.h"
#include "tests/vst3/Vst3TestHost.h"

namespace tsv::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

const std::string kResources = TSV_VST3_BUNDLE_DIR "/Contents/Resources";

// The factory bank with Delay L of its first preset at 0.125 s and that preset's left
// bitmap named as default image 2 (read from the bundle when it is installed).
std::string held_bank(const ScratchFolder& scratch) {
    std::ifstream in(kResources + "/factory.xml", std::ios::binary);
    std::string bank{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t first = bank.find("<Preset ");
    const std::string delay = "<param id=\"Delay L\" value=\"";
    const std::size_t value = bank.find(delay, first) + delay.size();
    bank.replace(value, bank.find('"', value) - value, "0.125");
    const std::string image = "<param id=\"Bitmap L\" base64=\"";
    const std::size_t text = bank.find(image, first) + image.size();
    bank.replace(text, bank.find('"', text) - text, "#2");
    const std::string path = scratch.file("bank.xml");
    std::ofstream(path, std::ios::binary) << bank;
    return path;
}

TEST(Vst3Jobs, ABankImportPlaysItsSlotZeroWhenBlocksRenderDuringIt) {
    ScratchFolder scratch;
    const std::string bank = held_bank(scratch);
    Vst3TestHost host;
    ASSERT_TRUE(host.ok()) << host.error();
    std::vector<float> l(256), r(256);
    host.process(nullptr, nullptr, l.data(), r.data(), 256);
    {
        StalledReads stall(kResources + "/default_2.png");
        ASSERT_EQ(host.send("tsv.importBank", {}, {{"path", bank}}), kResultOk);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (stall.stalled() == 0 && std::chrono::steady_clock::now() < until) {
            host.process(nullptr, nullptr, l.data(), r.data(), 256);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_GT(stall.stalled(), 0u) << "the import did not read the default image";
        for (int i = 0; i < 4; ++i) host.process(nullptr, nullptr, l.data(), r.data(), 256);
    }
    host.state();  // waits for the job
    double reported = -1.0;
    for (int i = 0; i < 1000 && reported < 0.0; ++i) {
        host.process(nullptr, nullptr, l.data(), r.data(), 256);
        if (host.output_changes().getParameterCount() > 0) reported = host.output_changes().last_value(vx::kDelayL);
    }
    ASSERT_GE(reported, 0.0) << "the import reported no values";
    EXPECT_NEAR(host.controller()->normalizedParamToPlain(vx::kDelayL, reported), 0.125, 1e-6)
        << "the values reported are not the bank's slot 0";
}

}  // namespace
}  // namespace tsv::test
