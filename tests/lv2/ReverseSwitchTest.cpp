// Reverse R switched on and off again through the control port, as a host or the
// editor does: the right echo comes back at the delay the port sets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/LilvTestHost.h"

namespace tsv::test {
namespace {

constexpr double kRate = 48000.0;
constexpr std::uint32_t kBlock = 512;

// The first echo of an impulse on the right channel within six seconds (563 blocks); 0 for none.
std::size_t right_echo_onset(LilvTestHost& host) {
    std::vector<float> in(std::size_t{kBlock} * 563, 0.0f), out_l(in.size()), out_r(in.size());
    in[0] = 1.0f;
    for (std::size_t at = 0; at < in.size(); at += kBlock)
        host.run(in.data() + at, in.data() + at, out_l.data() + at, out_r.data() + at, kBlock);
    for (std::size_t i = 64; i < out_r.size(); ++i)
        if (std::fabs(out_r[i]) > 1e-3f) return i;
    return 0;
}

TEST(Lv2ReverseSwitch, OffAgainTheEchoReturnsToTheDelay) {
    LilvTestHost host;
    ASSERT_TRUE(host.ok());
    const auto expected = static_cast<std::size_t>(kRate * host.control(host.port_index("delay_r")));
    for (int i = 0; i < 100; ++i) host.run_silence(kBlock);
    ASSERT_EQ(right_echo_onset(host), expected);
    for (const int cycles : {1, 7, 40}) {
        host.set_control("reverse_r", 1.0f);
        for (int i = 0; i < cycles; ++i) host.run_silence(kBlock);
        host.set_control("reverse_r", 0.0f);
        host.run_silence(kBlock);
        EXPECT_EQ(right_echo_onset(host), expected) << "after " << cycles << " cycles in reverse";
    }
}

}  // namespace
}  // namespace tsv::test
