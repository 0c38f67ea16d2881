/*
 * Checks the warped lattice filter by writing its public fields, running ticks and comparing
 * outputs and state with hand-worked or independently computed values. Most tests take a lattice
 * from makeLattice, choose its order, then set warp, glide and coefficients, and call
 * tickCoefficients before tick, because the gains that tick uses come from that update. The order
 * comes before the coefficients because the setters write only slots in use. Order changes are
 * recorded in one log shared by the lattices, so the helpers drain it to keep one test's lines out
 * of the next.
 */
#include "dsp/CUnitWIIRLattice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Lattice = usp::CUnitWIIRLattice<float, 101l>;

// The order-change lines recorded since the last call, each with its end of line.
std::string recordedLines()
{
    std::string lines;
    // Draining also empties the log. The added line ends let a caller tell one recorded line from
    // two, and an empty string means that no change was reported.
    usp::OrderChangeLog::instance().drain([&lines](std::string_view line) {
        lines.append(line);
        lines += '\n';
    });
    return lines;
}

// A lattice built with its construction line dropped.
std::unique_ptr<Lattice> makeLattice()
{
    auto f = std::make_unique<Lattice>();
    recordedLines();
    return f;
}

void setOrderQuietly(Lattice& f, long n)
{
    f.setOrder(n);
    recordedLines();
}

// Freezes the coefficient glide so that the current coefficients are exactly
// the ones a test writes, and removes the denormal offset.
void freeze(Lattice& f, float warp)
{
    // An update computes glide * current + (1 - glide) * target * resonance + offset. With glide
    // at 1 and the offset at 0 this returns the current value exactly, whatever the targets and
    // resonance are. The new warp takes effect in the gains only at the next tickCoefficients or
    // order change.
    f.warp = warp;
    f.glide = 1.0f;
    f.denormalOffset = 0.0f;
}

// Continues from the state the lattice is in, so the result is a true impulse response only if the
// lattice was at rest before.
std::vector<float> impulseResponse(Lattice& f, int length)
{
    std::vector<float> out;
    for (int n = 0; n < length; ++n)
        out.push_back(f.tick(n == 0 ? 1.0f : 0.0f));
    return out;
}

// With stored coefficients k0 and k1 and no warp, the filter is y = x + k0 (1 - k1) y[n-1] + k1
// y[n-2]. The first case gives y = x + 0.65 y[n-1] - 0.3 y[n-2], hence 1, 0.65, then 0.65 * 0.65 -
// 0.3 = 0.1225. With warp w each delay becomes an allpass that passes -w of its input at once, so
// the first output is the loop gain: 1 / (1 + 0.5 * 0.5) = 0.8 in the second case and 1 / (1 +
// 0.325 + 0.075) = 1 / 1.4 in the third.
TEST(CUnitWIIRLatticeTick, ImpulseResponsesOfSecondOrderFilters)
{
    struct Case {
        float warp, k0, k1, loopGain;
        std::vector<double> response;
    };
    const Case cases[] = {
        {0.0f, 0.5f, -0.3f, 1.0f, {1, 0.65, 0.1225, -0.115375, -0.11174375, -0.0380209375}},
        // k1 = 0 makes the second stage vanish: a first-order loop through one allpass.
        {0.5f, 0.5f, 0.0f, 0.8f, {0.8, 0.24, 0.192, 0.1536, 0.12288, 0.098304}},
        {0.5f, 0.5f, -0.3f, 0.7142857f, {0.7142857, 0.3635204, 0.2806692, 0.1963095}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warp);
        SCOPED_TRACE(c.k1);
        auto f = makeLattice();
        freeze(*f, c.warp);
        // Written straight into the current coefficients, so the sign change that the setters
        // apply does not take place here.
        f->coefficients[0] = c.k0;
        f->coefficients[1] = c.k1;
        f->tickCoefficients();
        EXPECT_EQ(f->coefficients[0], c.k0);
        EXPECT_NEAR(f->loopGain, c.loopGain, 1e-7f);
        const std::vector<float> y = impulseResponse(*f, static_cast<int>(c.response.size()));
        for (std::size_t n = 0; n < y.size(); ++n) {
            EXPECT_NEAR(y[n], c.response[n], 1e-6) << n;
            EXPECT_EQ(f->lastOutput, y.back());
        }
    }
}

// Impulse response of 1 / A(D(z)) with D(z) = (z^-1 - w) / (1 - w z^-1), where A
// is built from the reflection coefficients by the step-up recursion. Written
// as the rational function (1 - w z^-1)^N / sum_m a_m (z^-1 - w)^m (1 - w z^-1)^(N-m).
std::vector<double> warpedAllPoleResponse(const std::vector<double>& kappa, double w, int length)
{
    const int order = static_cast<int>(kappa.size());
    std::vector<double> a{1.0};
    // Each step adds kappa times the reversed polynomial. For 0.6 and -0.45 it goes from {1} to
    // {1, 0.6} and then to {1, 0.6 - 0.45 * 0.6, -0.45} = {1, 0.33, -0.45}. The leading 1 is left
    // alone, which also avoids reading a[m], one past the end of the previous polynomial.
    for (int m = 1; m <= order; ++m) {
        std::vector<double> next(m + 1, 0.0);
        for (int i = 0; i < m; ++i)
            next[i] = a[i] + kappa[m - 1] * (i == 0 ? 0.0 : a[m - i]);
        next[m] = kappa[m - 1];
        a = next;
    }
    auto multiply = [](const std::vector<double>& p, const std::vector<double>& q) {
        std::vector<double> r(p.size() + q.size() - 1, 0.0);
        for (std::size_t i = 0; i < p.size(); ++i)
            for (std::size_t j = 0; j < q.size(); ++j)
                r[i + j] += p[i] * q[j];
        return r;
    };
    // A power of 0 yields {1}, which the first and last terms of the sum below rely on.
    auto power = [&](const std::vector<double>& p, int e) {
        std::vector<double> r{1.0};
        for (int i = 0; i < e; ++i)
            r = multiply(r, p);
        return r;
    };
    const std::vector<double> allpassNum{-w, 1.0};   // z^-1 - w
    const std::vector<double> allpassDen{1.0, -w};   // 1 - w z^-1
    std::vector<double> den(order + 1, 0.0);
    for (int m = 0; m <= order; ++m) {
        // The two powers add up to the order, so each product has order + 1 entries and fits den
        // exactly.
        const std::vector<double> term = multiply(power(allpassNum, m), power(allpassDen, order - m));
        for (std::size_t i = 0; i < term.size(); ++i)
            den[i] += a[m] * term[i];
    }
    const std::vector<double> num = power(allpassDen, order);
    std::vector<double> y(length, 0.0);
    // Long division of the two polynomials. With warp, den[0] is A(-w) rather than 1, so the
    // division by it is needed; it is the counterpart of the lattice's loop gain.
    for (int n = 0; n < length; ++n) {
        double acc = n < static_cast<int>(num.size()) ? num[n] : 0.0;
        for (int i = 1; i <= order && i <= n; ++i)
            acc -= den[i] * y[n - i];
        y[n] = acc / den[0];
    }
    return y;
}

TEST(CUnitWIIRLatticeTick, HigherOrdersRealiseTheWarpedAllPoleFilter)
{
    const std::vector<double> kappa{0.6, -0.45, 0.3, 0.2, -0.25, 0.15, -0.1, 0.05};
    for (float warp : {0.0f, 0.5f, -0.3f, 0.75f}) {
        SCOPED_TRACE(warp);
        auto f = makeLattice();
        setOrderQuietly(*f, static_cast<long>(kappa.size()));
        freeze(*f, warp);
        f->resonance = 1.0f;
        std::vector<float> k(kappa.begin(), kappa.end());
        // The setter stores each value negated, which matches the plus signs of A in the step-up
        // recursion. As glide is 1, the update after it leaves these values alone and only derives
        // the gains.
        f->setReflectionCoefficients(k.data(), static_cast<int>(k.size()));
        f->tickCoefficients();
        // Without warp the allpass is a pure delay, nothing of the current sample comes back
        // within the same tick, and the gain is exactly 1.
        if (warp == 0.0f) {
            EXPECT_EQ(f->loopGain, 1.0f);
        }
        const std::vector<double> want = warpedAllPoleResponse(kappa, warp, 200);
        const std::vector<float> y = impulseResponse(*f, 200);
        for (int n = 0; n < 200; ++n)
            ASSERT_NEAR(y[n], want[n], 2e-5) << n;
    }
}

TEST(CUnitWIIRLatticeTick, SilenceDecaysWithoutDenormals)
{
    auto f = makeLattice();
    setOrderQuietly(*f, 20);
    f->warp = 0.6f;
    f->resonance = 0.99f;
    // With no glide a single update brings the coefficients to target times resonance, about
    // -0.396 here.
    f->glide = 0.0f;
    std::vector<float> k(20, 0.4f);
    f->setTargetReflectionCoefficients(k.data(), 20);
    f->tickCoefficients();
    f->tick(1.0f);
    // The denormal offset stays at its default in this test. Output and both state lines are
    // counted at every sample, since a state value could turn subnormal while the output is still
    // normal.
    int subnormals = 0;
    for (int n = 0; n < 200000; ++n) {
        const float y = f->tick(0.0f);
        subnormals += std::fpclassify(y) == FP_SUBNORMAL;
        for (int i = 0; i < f->order; ++i)
            subnormals += std::fpclassify(f->stateA[i]) == FP_SUBNORMAL
                          || std::fpclassify(f->stateB[i]) == FP_SUBNORMAL;
    }
    EXPECT_EQ(subnormals, 0);
    // What is left is the response to the alternating offset alone.
    EXPECT_LT(std::fabs(f->lastOutput), 1e-8f);
}

// y = x + 0.75 y[n-1] + 0.5 y[n-2] has a pole at 1.175: its impulse response grows
// until the recursion runs away.
TEST(CUnitWIIRLatticeTick, RunawayRecursionStartsAgainFromRest)
{
    // Growing by about 1.175 per sample, the response passes 1e6 after roughly 90 samples and the
    // largest float after roughly 550, so 1000 samples cover both limits.
    for (float limit : {std::numeric_limits<float>::max(), 1e6f}) {
        SCOPED_TRACE(limit);
        auto f = makeLattice();
        freeze(*f, 0.0f);
        f->coefficients[0] = 1.5f;
        f->coefficients[1] = 0.5f;
        f->tickCoefficients();
        f->outputLimit = limit;
        const std::vector<float> y = impulseResponse(*f, 1000);

        // The sample that runs away comes out as exactly 0, so the first zero after the impulse
        // marks it. The bound on the sample before it follows from the growth: one step below the
        // limit is still about 0.85 of it.
        std::size_t runaway = 1;
        while (runaway < y.size() && y[runaway] != 0.0f)
            ++runaway;
        ASSERT_LT(runaway, y.size());
        EXPECT_GT(std::fabs(y[runaway - 1]), limit / 2.0f);
        // The comparison also fails for NaN, and for infinity even when the limit is the largest
        // float.
        for (float v : y)
            ASSERT_LE(std::fabs(v), limit);
        EXPECT_EQ(f->runawayCount, 1u);
        // From rest and without input nothing more comes out...
        for (std::size_t n = runaway; n < y.size(); ++n)
            ASSERT_EQ(y[n], 0.0f) << n;
        // Exact zeros can be expected only because freeze removed the denormal offset, which would
        // otherwise keep feeding the recursion.
        for (int i = 0; i < f->capacity; ++i) {
            EXPECT_EQ(f->stateA[i], 0.0f);
            EXPECT_EQ(f->stateB[i], 0.0f);
        }
        // ...and with the coefficients kept, a new impulse starts the same response.
        EXPECT_EQ(f->coefficients[0], 1.5f);
        const std::vector<float> again = impulseResponse(*f, static_cast<int>(runaway));
        // The comparison stops before the runaway sample and is exact: any remainder of the old
        // state would change the bits.
        EXPECT_EQ(again, std::vector<float>(y.begin(), y.begin() + static_cast<long>(runaway)));
    }
}

TEST(CUnitWIIRLatticeTick, InputThatIsNotANumberIsDropped)
{
    auto setUp = [](Lattice& f) {
        setOrderQuietly(f, 6);
        f.warp = 0.5f;
        f.glide = 0.0f;
        const std::vector<float> k{0.3f, -0.2f, 0.25f, 0.1f, -0.15f, 0.05f};
        f.setTargetReflectionCoefficients(k.data(), 6);
        f.tickCoefficients();
        // Cleared after the update, so the coefficients still contain it but the ticks do not. The
        // comparison with a fresh lattice then does not depend on how many samples each has
        // already run.
        f.denormalOffset = 0.0f;
    };
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(bad);
        auto f = makeLattice();
        setUp(*f);
        // Fills the state first, so that the later match with a fresh lattice shows that the bad
        // sample cleared it.
        for (int n = 0; n < 20; ++n)
            f->tick(n % 2 == 0 ? 0.3f : -0.2f);
        EXPECT_EQ(f->tick(bad), 0.0f);
        EXPECT_EQ(f->lastOutput, 0.0f);
        EXPECT_EQ(f->runawayCount, 1u);
        // Afterwards the filter goes on as one that starts at rest.
        auto fresh = makeLattice();
        setUp(*fresh);
        EXPECT_EQ(impulseResponse(*f, 50), impulseResponse(*fresh, 50));
    }
}

TEST(CUnitWIIRLatticeConstruction, StartsAtRestWithOneGlideStepTaken)
{
    auto f = makeLattice();
    EXPECT_EQ(f->order, 2);
    EXPECT_EQ(f->capacity, 3);
    EXPECT_EQ(f->warp, 0.5f);
    EXPECT_EQ(f->resonance, 0.95f);
    EXPECT_EQ(f->coefficientScale, -1.0f);
    EXPECT_TRUE(f->stateToggle);
    EXPECT_EQ(f->sampleRate, 44100.0f);
    EXPECT_EQ(f->denormalOffset, 1e-10f);
    EXPECT_NEAR(f->glide, 0.99992, 5e-6);
    // The allpass gain is 1 - warp * warp, here 1 - 0.25.
    EXPECT_EQ(f->allpassGain, 0.75f);
    for (int i = 0; i < f->capacity; ++i) {
        EXPECT_EQ(f->targetCoefficients[i], 1e-7f);
        EXPECT_EQ(f->stateA[i], 0.0f);
        EXPECT_EQ(f->stateB[i], 0.0f);
    }
    // The constructor's coefficient update has moved the stages in use by one glide step.
    const float g = f->glide;
    // Compared exactly, so the expression keeps the order of operations of the update; regrouped,
    // it could round differently. Slot 2 is the extra one beyond order 2, which the glide does not
    // touch.
    EXPECT_EQ(f->coefficients[0], (g * 1e-7f + (1.0f - g) * 1e-7f * 0.95f) + 1e-10f);
    EXPECT_EQ(f->coefficients[2], 1e-7f);
    EXPECT_NEAR(f->loopGain, 1.0f, 1e-6f);
}

TEST(CUnitWIIRLatticeOrder, ClampsAndReportsEachChange)
{
    // Drops lines left by earlier tests. The lattice is then built directly, because makeLattice
    // would swallow the construction line checked next.
    recordedLines();
    Lattice f;
    EXPECT_EQ(recordedLines(), "UnitWarpedLattice::SetOrder(2)\n");
    EXPECT_EQ(f.order, 2);
    EXPECT_EQ(f.capacity, 3);

    struct Case { long request; int order; const char* line; };
    // The cases run in turn on one lattice, so each starts from the order the previous one left.
    // Requests are limited to 2 through 101, and a line appears only if the limited order differs
    // from the current one, yet it quotes the request: 150 sets 101 and reports 150, while -7 at
    // order 2 reports nothing.
    const Case cases[] = {
        {150, 101, "UnitWarpedLattice::SetOrder(150)\n"},
        {101, 101, ""},
        {1, 2, "UnitWarpedLattice::SetOrder(1)\n"},
        {2, 2, ""},
        {-7, 2, ""},
        {15, 15, "UnitWarpedLattice::SetOrder(15)\n"},
        {15, 15, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        f.setOrder(c.request);
        EXPECT_EQ(recordedLines(), c.line);
        EXPECT_EQ(f.order, c.order);
        EXPECT_EQ(f.capacity, c.order + 1);
    }
}

// A lattice of order 15 whose every slot in use holds a distinct value.
class CUnitWIIRLatticeResize : public ::testing::Test {
protected:
    std::unique_ptr<Lattice> f = makeLattice();

    void SetUp() override
    {
        setOrderQuietly(*f, 15);
        freeze(*f, 0.0f);
        // Order 15 has 16 slots. None of the values equals a fresh slot's 1e-7 or 0, so a kept
        // slot and a restarted one cannot be confused.
        for (int i = 0; i < f->capacity; ++i) {
            f->targetCoefficients[i] = -0.01f * static_cast<float>(i + 1);
            f->coefficients[i] = 0.02f * static_cast<float>(i + 1);
            f->stateA[i] = 0.5f + static_cast<float>(i);
            f->stateB[i] = -0.5f - static_cast<float>(i);
        }
    }

    void expectKept(int count)
    {
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(f->targetCoefficients[i], -0.01f * static_cast<float>(i + 1));
            EXPECT_EQ(f->coefficients[i], 0.02f * static_cast<float>(i + 1));
            EXPECT_EQ(f->stateA[i], 0.5f + static_cast<float>(i));
            EXPECT_EQ(f->stateB[i], -0.5f - static_cast<float>(i));
        }
    }

    // The range includes its last slot, whereas expectKept takes a count: after growing to order
    // 20, slots 0 to 15 are kept and 16 to 20 are fresh.
    void expectFresh(int from, int to)
    {
        for (int i = from; i <= to; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(f->targetCoefficients[i], 1e-7f);
            EXPECT_EQ(f->coefficients[i], 1e-7f);
            EXPECT_EQ(f->stateA[i], 0.0f);
            EXPECT_EQ(f->stateB[i], 0.0f);
        }
    }
};

TEST_F(CUnitWIIRLatticeResize, GrowingKeepsOldSlotsAndStartsNewOnesAtRest)
{
    setOrderQuietly(*f, 20);
    EXPECT_EQ(f->capacity, 21);
    expectKept(16);
    expectFresh(16, 20);
}

TEST_F(CUnitWIIRLatticeResize, ShrinkingDiscardsTheSlotsBeyondTheNewOrder)
{
    setOrderQuietly(*f, 10);
    expectKept(11);
    // Growing back shows that the values were really dropped: slot 11 held a coefficient of 0.24
    // before shrinking and must now hold 1e-7.
    setOrderQuietly(*f, 15);
    expectKept(11);
    expectFresh(11, 15);
}

TEST_F(CUnitWIIRLatticeResize, OrderChangeRefreshesTheLoopGain)
{
    setOrderQuietly(*f, 2);
    f->warp = 0.5f;
    f->coefficients[0] = 0.5f;
    f->coefficients[1] = 0.0f;
    // Slot 2 comes into use at order 3. Its 0.06 from SetUp would shift the expected gain of 1 /
    // (1 + 0.5 * 0.5) = 0.8.
    f->coefficients[2] = 0.0f;
    // The loop gain still belongs to the old coefficients until the order changes.
    EXPECT_EQ(f->loopGain, 1.0f);
    setOrderQuietly(*f, 3);
    EXPECT_NEAR(f->loopGain, 0.8f, 1e-6f);
    EXPECT_EQ(f->allpassGain, 0.75f);
}

TEST(CUnitWIIRLatticeTargets, TwoArgumentFormFiltersAndScalesEachValue)
{
    auto f = makeLattice();
    setOrderQuietly(*f, 10);
    // Gives the targets a value of -0.1, so that a refused input, which leaves its slot alone, can
    // be told from one replaced by 1e-7.
    const std::vector<float> before(8, 0.1f);
    f->setTargetReflectionCoefficients(before.data(), 8);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float input[] = {1.2f, -1.0f, 5e-10f, 0.3f, nan, -0.3f, 0.999f, 5e-9f};
    // Values of magnitude 1 or more and NaN are refused, 5e-10 becomes a positive 1e-7, and the
    // rest are negated. 5e-9 already lies outside the near-zero band.
    const float want[] = {-0.1f, -0.1f, 1e-7f, -0.3f, -0.1f, 0.3f, -0.999f, -5e-9f};
    f->setTargetReflectionCoefficients(input, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(f->targetCoefficients[i], want[i]) << i;
    // Slots past the given values keep their targets.
    EXPECT_EQ(f->targetCoefficients[8], 1e-7f);
    // Nothing happens without an array.
    f->setTargetReflectionCoefficients(nullptr, 8);
    EXPECT_EQ(f->targetCoefficients[3], -0.3f);
}

TEST(CUnitWIIRLatticeTargets, OnlySlotsInUseAreWritten)
{
    auto f = makeLattice();
    const std::vector<float> k(80, 0.25f);
    // Order 2 has three slots, so of the 80 values only the first three are taken.
    f->setTargetReflectionCoefficients(k.data(), 80);
    for (int i = 0; i < f->capacity; ++i)
        EXPECT_EQ(f->targetCoefficients[i], -0.25f);
    // Growing afterwards starts the new slots from rest, not from the last array.
    setOrderQuietly(*f, 4);
    EXPECT_EQ(f->targetCoefficients[3], 1e-7f);
    EXPECT_EQ(f->targetCoefficients[4], 1e-7f);
}

TEST(CUnitWIIRLatticeTargets, RotatedFormStartsAtAFractionOfTheArray)
{
    struct Case { float offset; int start; };
    // The start is the offset times the length, rounded down: 0.6 * 8 = 4.8 gives 4, and slot 5
    // then takes k[(4 + 5) % 8] = k[1]. Offsets of 1 or more, negative ones and NaN start at 0.
    const Case cases[] = {
        {0.0f, 0}, {0.25f, 2}, {0.6f, 4}, {1.0f, 0}, {2.0f, 0}, {-0.5f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    const float k[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        auto f = makeLattice();
        // Order 7 provides exactly eight slots, one for each value of the array.
        setOrderQuietly(*f, 7);
        f->setTargetReflectionCoefficients(k, 8, c.offset);
        for (int j = 0; j < 8; ++j)
            EXPECT_EQ(f->targetCoefficients[j], -k[(c.start + j) % 8]) << j;
    }
}

TEST(CUnitWIIRLatticeTargets, RotatedFormUsesTheWiderNearZeroBand)
{
    auto f = makeLattice();
    setOrderQuietly(*f, 4);
    // 5e-8 is replaced by 1e-7 here, although the form without an offset keeps even 5e-9.
    const float k[4] = {5e-8f, 2e-7f, 1.5f, -0.5f};
    f->setTargetReflectionCoefficients(k, 4, 0.0f);
    EXPECT_EQ(f->targetCoefficients[0], 1e-7f);
    EXPECT_EQ(f->targetCoefficients[1], -2e-7f);
    EXPECT_EQ(f->targetCoefficients[2], 1e-7f);  // unchanged
    EXPECT_EQ(f->targetCoefficients[3], 0.5f);
}

TEST(CUnitWIIRLatticeTargets, SettingCoefficientsSetsCurrentAndTargetValues)
{
    auto f = makeLattice();
    setOrderQuietly(*f, 4);
    const float k[4] = {0.5f, 1.2f, 5e-10f, -0.2f};
    f->setReflectionCoefficients(k, 4);
    // The current values accept 1.2, but the target setter's range check refuses it, so that
    // target stays at its initial 1e-7. The near-zero value becomes 1e-7 in both.
    const float current[4] = {-0.5f, -1.2f, 1e-7f, 0.2f};
    const float target[4] = {-0.5f, 1e-7f, 1e-7f, 0.2f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f->coefficients[i], current[i]) << i;
        EXPECT_EQ(f->targetCoefficients[i], target[i]) << i;
    }
}

TEST(CUnitWIIRLatticeCoefficients, GlideMovesAFixedShareOfTheRemainingDistance)
{
    auto f = makeLattice();
    f->glide = 0.95f;
    f->resonance = 1.0f;
    const float from[2] = {0.1f, 0.1f};
    const float to[2] = {0.2f, 0.2f};
    // Sets current and target values alike; the next call then moves only the targets, which
    // leaves a distance of 0.1 to glide over.
    f->setReflectionCoefficients(from, 2);
    f->setTargetReflectionCoefficients(to, 2);
    for (int n = 1; n <= 40; ++n) {
        f->tickCoefficients();
        // After one step the value is -0.2 + 0.095 = -0.105. The denormal offset added at each
        // step sums to at most 1e-10 / 0.05 = 2e-9, well within the tolerance.
        const double want = -0.2 + 0.1 * std::pow(0.95, n);
        ASSERT_NEAR(f->coefficients[0], want, 2e-7) << n;
        ASSERT_NEAR(f->coefficients[1], want, 2e-7) << n;
    }
}

TEST(CUnitWIIRLatticeCoefficients, ResonanceScalesTheTargetsAndTinyWarpIsFlushed)
{
    auto f = makeLattice();
    f->glide = 0.0f;
    f->denormalOffset = 0.0f;
    f->resonance = 0.5f;
    f->warp = 5e-11f;
    const float k[2] = {0.4f, -0.6f};
    f->setTargetReflectionCoefficients(k, 2);
    f->tickCoefficients();
    // The update writes the flushed warp back to the field. The allpass gain and the loop gain
    // then take their unwarped value of exactly 1.
    EXPECT_EQ(f->warp, 0.0f);
    EXPECT_EQ(f->allpassGain, 1.0f);
    EXPECT_FLOAT_EQ(f->coefficients[0], -0.2f);
    EXPECT_FLOAT_EQ(f->coefficients[1], 0.3f);
    EXPECT_EQ(f->loopGain, 1.0f);
}

TEST(CUnitWIIRLatticeReset, ReturnsToNearlyTransparentRest)
{
    struct Case { float resonance; float after; bool viaForceDebug; };
    // A resonance of 0.5 survives the reset, while 1.5, -1 and NaN are replaced by 0.9. The last
    // two go through force_debug, which must leave the same state as reset.
    const Case cases[] = {
        {0.5f, 0.5f, false},
        {1.5f, 0.9f, false},
        {-1.0f, 0.9f, true},
        {std::numeric_limits<float>::quiet_NaN(), 0.9f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resonance);
        auto f = makeLattice();
        setOrderQuietly(*f, 12);
        f->glide = 0.3f;
        std::vector<float> k(12, 0.5f);
        f->setTargetReflectionCoefficients(k.data(), 12);
        // One step at glide 0.3 moves the coefficients to about 0.7 * -0.5 * 0.95 = -0.33, so
        // together with the samples below the reset has both coefficients and state to clear.
        f->tickCoefficients();
        for (int n = 0; n < 50; ++n)
            f->tick(n % 3 == 0 ? 1.0f : -0.5f);
        f->resonance = c.resonance;
        if (c.viaForceDebug)
            f->force_debug();
        else
            f->reset();

        EXPECT_EQ(f->lastOutput, 0.0f);
        EXPECT_EQ(f->warp, 1e-7f);
        EXPECT_EQ(f->resonance, c.after);
        EXPECT_EQ(f->order, 12);
        EXPECT_EQ(f->glide, 0.3f);
        for (int i = 0; i < f->capacity; ++i) {
            EXPECT_EQ(f->coefficients[i], 1e-7f);
            EXPECT_EQ(f->targetCoefficients[i], 1e-7f);
            EXPECT_EQ(f->stateA[i], 0.0f);
            EXPECT_EQ(f->stateB[i], 0.0f);
        }
        // Derives the gains from the reset coefficients and warp before the impulse. The
        // coefficients are still tiny afterwards, so the impulse passes almost unchanged and
        // hardly anything follows it.
        f->tickCoefficients();
        EXPECT_NEAR(f->loopGain, 1.0f, 1e-6f);
        const std::vector<float> y = impulseResponse(*f, 10);
        EXPECT_NEAR(y[0], 1.0f, 1e-5f);
        for (int n = 1; n < 10; ++n)
            EXPECT_NEAR(y[n], 0.0f, 1e-5f) << n;
    }
}

}  // namespace
