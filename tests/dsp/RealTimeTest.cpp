/*
 * Chains pre-delay, main delay, lattice and dynamics unit into a feedback loop and runs it for
 * 4000 blocks of 8 samples under an allocation counter. Control values change between blocks, and
 * the final clears are counted too.
 */
#include "dsp/CUnitWIIRLattice.h"
#include "dsp/SmoothDelay.h"
#include "dsp/os2Distort.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The units as the engine drives them: block-rate control calls and per-sample
// ticks, including order changes and reverse playback. Nothing may allocate.
TEST(DspRealTime, ProcessingAllocatesNothing)
{
    SmoothDelay<float> delay(176400.0f);
    SmoothDelay<float> preDelay(176400.0f);
    os2Distort dynamics;
    dynamics.amount = 0.5f;
    dynamics.threshold = 0.5f;
    // The fields are set directly, so the logarithm has to be kept in step with threshold by hand.
    dynamics.thresholdLog = fastLog10(0.5f);
    dynamics.ratioFactor = 6.0f;
    dynamics.attack = 0.9f;
    dynamics.release = 0.999f;
    ::testing::internal::CaptureStderr();
    usp::CUnitWIIRLattice<float, 101l> lattice;
    std::vector<float> coefficients(80, 0.3f);
    const long orders[] = {2, 15, 80, 101, 40, 101, 3};

    float y = 0.0f;
    std::size_t allocations = 0;
    {
        // Starts after the units and vectors are built, so their own allocations are not counted.
        tsv::test::AllocationCounter counter;
        for (int block = 0; block < 4000; ++block) {
            // Direction flips every 500 blocks: 0 to 499 forward, 500 to 999 reverse, and so on.
            delay.reverse = (block / 500) % 2 == 1;
            delay.setDelay(block < 2000 ? 30000.0f : 1234.5f);
            preDelay.setDelay(100.25f);
            if (block % 300 == 0) {
                coefficients[block % 80] = -0.2f;
                lattice.setTargetReflectionCoefficients(coefficients.data(), 80);
                // Runs 14 times, at blocks 0, 300 up to 3900, so each listed order is requested
                // twice.
                lattice.setOrder(orders[(block / 300) % 7]);
            }
            lattice.warp = 0.4f;
            lattice.tickCoefficients();
            for (int i = 0; i < 8; ++i) {
                const float x = (i == 0) ? 1.0f : 0.0f;
                preDelay.updateDelay();
                const float a = preDelay.tick(x);
                delay.updateDelay();
                // y still holds the previous sample's output here, which closes the loop with one
                // sample of delay.
                const float d = delay.tick(a + 0.5f * y);
                y = dynamics.Process(lattice.tick(d));
            }
        }
        dynamics.ClearTaps();
        lattice.reset();
        allocations = counter.count();
    }
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(allocations, 0u);
    EXPECT_TRUE(std::isfinite(y));
}

}  // namespace
