// Processing allocates nothing, with every path of the frame and the loop in use.
#include <gtest/gtest.h>

#include <cmath>

#include "parameters/ParameterEntries.h"
#include "tests/engine/EngineRig.h"
#include "tests/support/AllocationCounter.h"

namespace {

using tsv::test::EngineRig;
using tsv::test::StereoSignal;

TEST(Allocation, ProcessAudioAllocatesNothing) {
    EngineRig rig;
    rig.set(vx::kPreDelayL, 0.01f);     // pre-delays on
    rig.set(vx::kPreDelayR, 0.02f);
    rig.set(vx::kReverseL, 1.0f);       // reverse on the left
    for (int p = vx::kFeedbackLL; p <= vx::kFeedbackRR; ++p) rig.set(p, 0.45f);
    rig.set(vx::kThresholdL, -30.0f);   // compressing
    rig.set(vx::kSatL, 0.8f);
    rig.set(vx::kStepTime, 0.01f);      // bitmap steps every 55 samples, synced to the beat
    rig.set(vx::kSyncScan, 1.0f);
    StereoSignal in(8192);
    for (std::size_t i = 0; i < in.size(); ++i) {
        in.left[i] = std::sin(0.03f * static_cast<float>(i));
        in.right[i] = (i % 300 == 0) ? 1.0f : 0.0f;
    }
    StereoSignal out(in.size());
    const int lengths[] = {512, 13, 1, 0, 8, 1000, 2000, 1500, 700};
    const float idx_before = rig.effect->get_parameter(vx::kLoopIndexL);

    tsv::test::AllocationCounter counter;
    std::size_t pos = 0;
    int k = 0;
    for (int n : lengths) {
        // What the host shell does between blocks: parameter changes, a new filter
        // order and filter sources, a reset.
        if (k == 3) rig.set(vx::kFilterOrder, 80.0f);
        if (k == 5) rig.set(vx::kFilterSrcR, 2.0f);
        if (k == 6) rig.effect->reset();
        if (k == 7) rig.set(vx::kFilterSrcL, 1.0f);
        ++k;
        const float* inputs[2] = {in.left.data() + pos, in.right.data() + pos};
        float* outputs[2] = {out.left.data() + pos, out.right.data() + pos};
        rig.effect->process_audio(inputs, outputs, n, 2);
        pos += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(counter.count(), 0u);

    EXPECT_NE(rig.effect->get_parameter(32), idx_before);   // bitmap steps were taken
    EXPECT_EQ(rig.effect->lattice(0).order, 80);
}

}  // namespace
