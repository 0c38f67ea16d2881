// The lattice recursion run ahead (tickAhead) and two lattices run in one pass
// (CUnitWIIRLatticePair, its ticks and its coefficient update), each against plain
// ticks and tickCoefficients, bit for bit.
#include "dsp/CUnitWIIRLatticePair.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>

namespace {

using Lattice = usp::CUnitWIIRLattice<float, 101l>;
using Pair = usp::CUnitWIIRLatticePair<float, 101l>;

// The bits of a float: comparisons then tell -0 from 0 and see every NaN.
std::uint32_t bits(float v)
{
    return std::bit_cast<std::uint32_t>(v);
}

// Everything a sample leaves in a lattice.
void expectSameLattice(const Lattice& want, const Lattice& got)
{
    ASSERT_EQ(want.order, got.order);
    ASSERT_EQ(want.capacity, got.capacity);
    EXPECT_EQ(want.stateToggle, got.stateToggle);
    EXPECT_EQ(bits(want.denormalOffset), bits(got.denormalOffset));
    EXPECT_EQ(bits(want.lastOutput), bits(got.lastOutput));
    EXPECT_EQ(want.runawayCount, got.runawayCount);
    EXPECT_EQ(bits(want.warp), bits(got.warp));
    EXPECT_EQ(bits(want.allpassGain), bits(got.allpassGain));
    EXPECT_EQ(bits(want.loopGain), bits(got.loopGain));
    for (int i = 0; i < want.capacity; ++i)
        ASSERT_EQ(bits(want.coefficients[i]), bits(got.coefficients[i])) << i;
    for (int i = 0; i < want.capacity; ++i) {
        ASSERT_EQ(bits(want.stateA[i]), bits(got.stateA[i])) << i;
        ASSERT_EQ(bits(want.stateB[i]), bits(got.stateB[i])) << i;
    }
}

struct Case {
    const char* name;
    bool unequalOrders;     // the right lattice now and then runs at another order
    float outputLimit;      // a low limit makes runaways frequent
    bool nonNumberInputs;   // now and then an input is NaN or infinite
};

const Case kCases[] = {
    {"equal orders", false, std::numeric_limits<float>::max(), false},
    {"unequal orders", true, std::numeric_limits<float>::max(), false},
    {"runaways", false, 40.0f, true},
    {"runaways at unequal orders", true, 40.0f, true},
};

// Three lattice pairs driven alike, as the effect drives its lattices: a control
// update every 8 samples (warp, resonance, glide, now and then new targets, a new
// order or a reset, then tickCoefficients), and per sample a right input that takes
// the left output. The reference pair runs plain ticks, the others tickAhead and
// CUnitWIIRLatticePair.
class LatticeRig {
public:
    explicit LatticeRig(const Case& c) : c_(c)
    {
        ::testing::internal::CaptureStderr();
        for (auto& f : lattices_) {
            f = std::make_unique<Lattice>();
            f->outputLimit = c.outputLimit;
        }
        pair_ = std::make_unique<Pair>(paired(0), paired(1));
        both_ = std::make_unique<Pair>(bothPaired(0), bothPaired(1));
    }
    ~LatticeRig() { ::testing::internal::GetCapturedStderr(); }

    Lattice& reference(int channel) { return *lattices_[channel]; }
    Lattice& ahead(int channel) { return *lattices_[2 + channel]; }
    Lattice& paired(int channel) { return *lattices_[4 + channel]; }
    Lattice& bothPaired(int channel) { return *lattices_[6 + channel]; }

    void controlBlock(int block)
    {
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const float warps[2] = {unit(rng_) * 1.9f - 0.95f, block % 11 == 3 ? 5e-11f : unit(rng_) * 0.99f};
        const float resonance = 0.3f + 0.7f * unit(rng_);
        const float glides[] = {0.0f, 0.5f, 0.95f};
        const float glide = glides[block % 3];
        const bool newTargets = block % 5 == 0;
        float targets[2][80];
        for (auto& line : targets) {
            for (float& k : line) {
                const float u = unit(rng_);
                k = u < 0.02f ? 1.2f : (u < 0.04f ? 5e-10f : 2.0f * unit(rng_) - 1.0f);
            }
        }
        const long orders[] = {2, 3, 4, 15, 16, 40, 80, 101};
        const long order = orders[(block / 7) % 8];
        const long rightOrder = c_.unequalOrders && block % 3 == 0 ? orders[(block / 7 + 3) % 8] : order;
        const bool reset = block % 50 == 49;
        feedback_ = 2.0f * unit(rng_) - 1.0f;

        for (int i = 0; i < 8; ++i) {
            Lattice& f = *lattices_[i];
            const int channel = i % 2;
            if (reset)
                f.reset();
            if (newTargets)
                f.setTargetReflectionCoefficients(targets[channel], 80);
            f.setOrder(channel == 0 ? order : rightOrder);
            f.warp = warps[channel];
            f.resonance = resonance;
            f.glide = glide;
            // The paired lattices update through the pair's one pass.
            if (i < 4)
                f.tickCoefficients();
        }
        aheadLeft_ = ahead(0).contribution();
        aheadRight_ = ahead(1).contribution();
        pair_->updateCoefficients();
        both_->updateCoefficients();
        bothAhead_ = both_->beginRun();
    }

    // One sample through all three pairs; checks that they agree.
    void sample()
    {
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        float x[2];
        for (float& v : x) {
            v = 2.0f * unit(rng_) - 1.0f;
            if (c_.nonNumberInputs && unit(rng_) < 0.005f)
                v = unit(rng_) < 0.5f ? std::numeric_limits<float>::quiet_NaN() : -std::numeric_limits<float>::infinity();
        }
        const float fb = feedback_;

        const float wantLeft = reference(0).tick(x[0]);
        const float wantRight = reference(1).tick(x[1] + fb * wantLeft);

        const float aheadLeft = ahead(0).tickAhead(x[0], aheadLeft_);
        const float aheadRight = ahead(1).tickAhead(x[1] + fb * aheadLeft, aheadRight_);

        float pairLeft = 0.0f, pairRight = 0.0f;
        int calls = 0;
        pair_->tick(
            x[0], [&](float left) { ++calls; return x[1] + fb * left; }, pairLeft, pairRight);

        ASSERT_EQ(bits(wantLeft), bits(aheadLeft));
        ASSERT_EQ(bits(wantRight), bits(aheadRight));
        // With both inputs known beforehand (the right one is that of the others).
        float bothLeft = 0.0f, bothRight = 0.0f;
        both_->tickBoth(x[0], x[1] + fb * wantLeft, bothAhead_, bothLeft, bothRight);

        ASSERT_EQ(bits(wantLeft), bits(pairLeft));
        ASSERT_EQ(bits(wantRight), bits(pairRight));
        ASSERT_EQ(calls, 1);
        ASSERT_EQ(bits(wantLeft), bits(bothLeft));
        ASSERT_EQ(bits(wantRight), bits(bothRight));
    }

private:
    const Case& c_;
    std::mt19937 rng_{20240611u};
    std::unique_ptr<Lattice> lattices_[8];
    std::unique_ptr<Pair> pair_;
    std::unique_ptr<Pair> both_;
    usp::FloatPair bothAhead_{0.0f};
    float aheadLeft_ = 0.0f;
    float aheadRight_ = 0.0f;
    float feedback_ = 0.0f;
};

TEST(CUnitWIIRLatticeAhead, AheadAndPairedTicksMatchPlainTicks)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LatticeRig rig(c);
        for (int block = 0; block < 400; ++block) {
            rig.controlBlock(block);
            for (int i = 0; i < 8; ++i) {
                rig.sample();
                if (::testing::Test::HasFatalFailure())
                    return;
            }
            for (int channel = 0; channel < 2; ++channel) {
                SCOPED_TRACE(channel);
                expectSameLattice(rig.reference(channel), rig.ahead(channel));
                expectSameLattice(rig.reference(channel), rig.paired(channel));
                expectSameLattice(rig.reference(channel), rig.bothPaired(channel));
            }
        }
        if (c.nonNumberInputs) {
            // The runaway paths were taken on both sides.
            EXPECT_GT(rig.reference(0).runawayCount, 10u);
            EXPECT_GT(rig.reference(1).runawayCount, 10u);
        }
    }
}

}  // namespace
