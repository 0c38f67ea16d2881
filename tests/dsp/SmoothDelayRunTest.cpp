// A run of delay reads whose inputs are stored afterwards (readsPrecede, tickRead,
// store) against plain ticks: whenever readsPrecede allows the run, its outputs and
// the line afterwards are those of tick, bit for bit; and it refuses the runs where a
// read would take a sample of the run itself.
#include "dsp/SmoothDelay.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

namespace {

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

void expectSameLine(const SmoothDelay<float>& want, const SmoothDelay<float>& got)
{
    EXPECT_EQ(want.writeIndex, got.writeIndex);
    EXPECT_EQ(want.readIndex, got.readIndex);
    EXPECT_EQ(want.integerDelay, got.integerDelay);
    EXPECT_EQ(bits(want.currentDelay), bits(got.currentDelay));
    EXPECT_EQ(bits(want.velocity), bits(got.velocity));
    for (std::int32_t i = 0; i < want.size; ++i)
        ASSERT_EQ(bits(want.buffer[i]), bits(got.buffer[i])) << i;
}

TEST(SmoothDelayRun, SplitRunsMatchTicksWheneverAllowed)
{
    // Targets that keep the line gliding across the limit, up and down, with runs of
    // several lengths, and reverse playback now and then.
    const float targets[] = {40.0f, 3.0f, 25.5f, 12.0f, 11.2f, 300.0f, 0.0f, 17.75f, 1000.0f, 9.0f};
    const int runs[] = {8, 1, 5, 8, 37, 2};
    SmoothDelay<float> want(1024.0f), got(1024.0f);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int split = 0, refused = 0;
    for (int block = 0; block < 600; ++block) {
        const float target = targets[(block / 6) % 10];
        const bool reverse = block % 97 > 90;
        for (SmoothDelay<float>* line : {&want, &got}) {
            line->reverse = reverse;
            line->setDelay(target);
        }
        const int n = runs[block % 6];
        std::vector<float> in(static_cast<std::size_t>(n));
        for (float& x : in) x = unit(rng);
        if (got.readsPrecede(n)) {
            ++split;
            ASSERT_FALSE(reverse);
            const std::int32_t position = got.writeIndex;
            std::vector<float> out(static_cast<std::size_t>(n));
            for (int j = 0; j < n; ++j) {
                got.updateDelay();
                out[static_cast<std::size_t>(j)] = got.tickRead();
            }
            for (int j = 0; j < n; ++j) got.store(position + j, in[static_cast<std::size_t>(j)]);
            for (int j = 0; j < n; ++j) {
                want.updateDelay();
                ASSERT_EQ(bits(want.tick(in[static_cast<std::size_t>(j)])), bits(out[static_cast<std::size_t>(j)]))
                    << "block " << block << " sample " << j;
            }
        } else {
            ++refused;
            for (int j = 0; j < n; ++j) {
                want.updateDelay();
                got.updateDelay();
                ASSERT_EQ(bits(want.tick(in[static_cast<std::size_t>(j)])), bits(got.tick(in[static_cast<std::size_t>(j)])));
            }
        }
        expectSameLine(want, got);
    }
    EXPECT_GT(split, 200);
    EXPECT_GT(refused, 50);
}

TEST(SmoothDelayRun, RefusesRunsThatReadTheirOwnSamples)
{
    struct Case {
        float delay;
        float target;   // another value than delay: the line glides
        int run;
        bool reverse;
        bool allowed;
    };
    const Case cases[] = {
        {10.0f, 10.0f, 8, false, true},     // the last tick's newest tap is the sample before the run
        {9.0f, 9.0f, 8, false, false},      // ... or the run's first sample
        {17.0f, 17.0f, 8, true, false},     // reverse heads start at the write position
        {1000.0f, 1000.0f, 64, false, true},
        {100.0f, 50.0f, 64, false, false},  // the glide could reach into the run
        {200.0f, 50.0f, 64, false, true},   // it cannot from here
        {200.0f, 50.0f, 200, false, false}, // a longer run gives it time to
    };
    for (const Case& c : cases) {
        SmoothDelay<float> line(2048.0f);
        line.currentDelay = c.delay;
        line.setDelay(c.delay);
        line.updateDelay();   // puts the read position at the delay
        line.tick(0.0f);
        line.setDelay(c.target);
        line.reverse = c.reverse;
        EXPECT_EQ(line.readsPrecede(c.run), c.allowed) << c.delay << " " << c.run;
    }
}

}  // namespace
