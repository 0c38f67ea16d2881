// The processor's threads at once: a host's audio thread processing blocks with
// parameter changes and program switches, while the host's other thread saves and
// restores the state and asks for factory presets (the job thread runs those).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "parameters/ParameterEntries.h"
#include "tests/vst3/Vst3TestHost.h"

namespace tsv::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

TEST(Vst3Threads, ProcessGoesOnWhileStatesAndJobsChangeTheSound) {
    Vst3TestHost host(48000.0, 256);
    ASSERT_TRUE(host.ok()) << host.error();
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<bool> finite{true};
    // Only the audio thread touches the host's parameter queues and buffers.
    std::thread audio([&] {
        std::vector<float> in(256, 0.25f), out_l(256), out_r(256);
        for (int block = 0; !stop.load(); ++block) {
            host.change(vx::kDelayL, 0.025 + 0.0001 * (block % 100), block % 256);
            if (block % 100 == 0) host.change(vx::kParameterCount, (block / 100 % 16) / 15.0);
            host.process(in.data(), in.data(), out_l.data(), out_r.data(), 256);
            for (int i = 0; i < 256; ++i)
                if (!std::isfinite(out_l[i]) || !std::isfinite(out_r[i])) finite = false;
            blocks = block + 1;
            // About the pace of a host's audio thread (256 frames are 5.3 ms).
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    for (int round = 0; round < 4; ++round) {
        const std::string state = host.state();
        ASSERT_EQ(state.compare(0, 4, "TSV3"), 0);
        EXPECT_EQ(host.set_state(state), kResultOk) << "round " << round;
        EXPECT_EQ(host.send("tsv.factoryPreset", {{"index", round % 16}}, {}), kResultOk);
    }
    // The audio thread goes on after the jobs: it renders another block within a few
    // seconds however loaded the machine is (a stalled one never does).
    const int before = blocks.load();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (blocks.load() <= before + 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    audio.join();
    EXPECT_GT(blocks.load(), before) << "the audio thread stalled";
    EXPECT_TRUE(finite.load());
    // After it all, the state still restores into a new instance as it is.
    const std::string last = host.state();
    Vst3TestHost other(48000.0, 256);
    ASSERT_TRUE(other.ok()) << other.error();
    ASSERT_EQ(other.set_state(last), kResultOk);
    EXPECT_TRUE(other.state() == last);
}

}  // namespace
}  // namespace tsv::test
