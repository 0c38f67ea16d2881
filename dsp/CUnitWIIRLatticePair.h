#pragma once
// The two lattices of a stereo loop, run sample by sample in one pass.
//
// Each lattice's recursion is a long chain of dependent operations. Within a sample
// the two chains meet only where the right input takes the left output: the left
// output is formed first, the right loop is closed with it, and from there the two
// state passes are independent. With both passes' stages interleaved in one loop
// (when the orders are equal) the processor runs the two chains side by side. Each
// lattice also forms the next sample's contribution while its new states are written
// (CUnitWIIRLattice::tickAhead), so that sample follows sample without waiting for
// the end of a pass.
//
// The two state passes run as one over FloatPair, the left and right value of each
// quantity side by side.
//
// The results are exactly those of left.tick(xLeft) followed by
// right.tick(rightInput(yLeft)).

#include "dsp/CUnitWIIRLattice.h"
#include "dsp/FloatPair.h"
#include "dsp/WIIRLatticeStages.h"

#include <cstdint>
#include <type_traits>

namespace usp {

template <typename T, long MaxOrder>
class CUnitWIIRLatticePair {
    static_assert(std::is_same_v<T, float>, "the side-by-side pass works on float pairs");

public:
    using Lattice = CUnitWIIRLattice<T, MaxOrder>;

    // Two distinct lattices, owned by the caller; they must outlive the pair.
    CUnitWIIRLatticePair(Lattice& left, Lattice& right);

    CUnitWIIRLatticePair(const CUnitWIIRLatticePair&) = delete;
    CUnitWIIRLatticePair& operator=(const CUnitWIIRLatticePair&) = delete;

    // Takes both lattices' contributions of the coming sample. Needed again after
    // anything but the pair has changed a lattice's states, coefficients, warp,
    // allpassGain or order (tickCoefficients, setOrder, reset).
    void prepare();

    // tickCoefficients of both lattices, then prepare. With equal orders the two
    // updates and the predictions run side by side in one pass over the stages.
    void updateCoefficients();

    // One sample of both lattices: yLeft from xLeft, then yRight from
    // rightInput(yLeft), which is called exactly once and must not use the lattices.
    template <typename RightInput>
    void tick(T xLeft, RightInput&& rightInput, T& yLeft, T& yRight);

    // For a run of samples whose right inputs do not depend on the left outputs: the
    // two contributions of the coming sample, to carry from tickBoth to tickBoth in a
    // local (which can stay in a register), and to hand back with endRun.
    FloatPair beginRun() const { return FloatPair(aheadLeft, aheadRight); }
    // tick with the right input xRight, and `ahead` as carried.
    void tickBoth(T xLeft, T xRight, FloatPair& ahead, T& yLeft, T& yRight);
    void endRun(FloatPair ahead)
    {
        aheadLeft = ahead.left();
        aheadRight = ahead.right();
    }

private:
    // Both state passes of a sample with outputs y (unflushed); returns the next
    // sample's contributions.
    FloatPair writeStates(FloatPair y);

    Lattice& left;
    Lattice& right;
    T aheadLeft = T(0);
    T aheadRight = T(0);
};

template <typename T, long MaxOrder>
CUnitWIIRLatticePair<T, MaxOrder>::CUnitWIIRLatticePair(Lattice& leftLattice, Lattice& rightLattice)
    : left(leftLattice), right(rightLattice)
{
    prepare();
}

template <typename T, long MaxOrder>
void CUnitWIIRLatticePair<T, MaxOrder>::prepare()
{
    const std::int32_t n = left.order;
    if (n != right.order) {
        aheadLeft = left.contribution();
        aheadRight = right.contribution();
        return;
    }
    // Both predictions side by side, as in CUnitWIIRLattice::contribution.
    const T* const kl = left.coefficients;
    const T* const prevl = left.stateToggle ? left.stateA : left.stateB;
    const T* const kr = right.coefficients;
    const T* const prevr = right.stateToggle ? right.stateA : right.stateB;
    WIIRLatticeStages<FloatPair> s(FloatPair(left.warp, right.warp), FloatPair(left.allpassGain, right.allpassGain),
                                   FloatPair(left.denormalOffset, right.denormalOffset));
    FloatPair k = FloatPair::load(kl, kr);
    s.predictFirst(FloatPair::load(prevl, prevr), k);
    for (std::int32_t i = 1; i < n; ++i) {
        const FloatPair kPrev = k;
        k = FloatPair::load(kl + i, kr + i);
        s.predictStage(FloatPair::load(prevl + i, prevr + i), k, kPrev);
    }
    aheadLeft = s.acc.left();
    aheadRight = s.acc.right();
}

template <typename T, long MaxOrder>
void CUnitWIIRLatticePair<T, MaxOrder>::updateCoefficients()
{
    const std::int32_t n = left.order;
    if (n != right.order) {
        left.tickCoefficients();
        right.tickCoefficients();
        prepare();
        return;
    }
    left.flushWarp();
    right.flushWarp();
    // As in CUnitWIIRLattice::tickCoefficients for each lattice: the glide, the loop
    // gain over the new coefficients; then the prediction as in prepare. The loop gain
    // and the prediction are two chains over the stages that run side by side.
    T* const kl = left.coefficients;
    T* const kr = right.coefficients;
    const T* const tl = left.targetCoefficients;
    const T* const tr = right.targetCoefficients;
    const T* const prevl = left.stateToggle ? left.stateA : left.stateB;
    const T* const prevr = right.stateToggle ? right.stateA : right.stateB;
    const FloatPair warp(left.warp, right.warp);
    const FloatPair offset(left.denormalOffset, right.denormalOffset);
    WIIRLatticeCoefficientStages<FloatPair> c(FloatPair(left.glide, right.glide),
                                              FloatPair(left.resonance, right.resonance), offset, warp);
    WIIRLatticeStages<FloatPair> s(warp, FloatPair(left.allpassGain, right.allpassGain), offset);
    FloatPair k = c.glide(FloatPair::load(kl, kr), FloatPair::load(tl, tr));
    k.store(kl, kr);
    c.loopStage(k);
    s.predictFirst(FloatPair::load(prevl, prevr), k);
    for (std::int32_t i = 1; i < n; ++i) {
        const FloatPair kPrev = k;
        k = c.glide(FloatPair::load(kl + i, kr + i), FloatPair::load(tl + i, tr + i));
        k.store(kl + i, kr + i);
        c.loopStage(k);
        s.predictStage(FloatPair::load(prevl + i, prevr + i), k, kPrev);
    }
    const FloatPair gain = c.loopGain();
    left.loopGain = gain.left();
    right.loopGain = gain.right();
    aheadLeft = s.acc.left();
    aheadRight = s.acc.right();
}

template <typename T, long MaxOrder>
template <typename RightInput>
inline void CUnitWIIRLatticePair<T, MaxOrder>::tick(T xLeft, RightInput&& rightInput, T& yLeft, T& yRight)
{
    const T rawLeft = (xLeft + aheadLeft) * left.loopGain;
    if (left.order != right.order || !left.withinLimit(rawLeft)) {
        // Unequal orders, or a left runaway: one whole tick after the other.
        yLeft = left.tickAhead(xLeft, aheadLeft);
        yRight = right.tickAhead(rightInput(yLeft), aheadRight);
        return;
    }
    yLeft = left.recordOutput(rawLeft);
    const T xRight = rightInput(yLeft);
    const T rawRight = (xRight + aheadRight) * right.loopGain;
    if (!right.withinLimit(rawRight)) {
        // tickAhead forms the same left output again from the same values.
        left.tickAhead(xLeft, aheadLeft);
        yRight = right.tickAhead(xRight, aheadRight);
        return;
    }
    yRight = right.recordOutput(rawRight);
    const FloatPair ahead = writeStates(FloatPair(rawLeft, rawRight));
    aheadLeft = ahead.left();
    aheadRight = ahead.right();
}

template <typename T, long MaxOrder>
inline void CUnitWIIRLatticePair<T, MaxOrder>::tickBoth(T xLeft, T xRight, FloatPair& ahead, T& yLeft, T& yRight)
{
    // As tick, both loops closed side by side: (x + ahead) * loopGain per lane.
    const FloatPair raw = (FloatPair(xLeft, xRight) + ahead) * FloatPair(left.loopGain, right.loopGain);
    const T rawLeft = raw.left();
    const T rawRight = raw.right();
    if (left.order != right.order || !left.withinLimit(rawLeft) || !right.withinLimit(rawRight)) {
        // The paths of tick for unequal orders and runaways.
        endRun(ahead);
        tick(xLeft, [xRight](T) { return xRight; }, yLeft, yRight);
        ahead = beginRun();
        return;
    }
    yLeft = left.recordOutput(rawLeft);
    yRight = right.recordOutput(rawRight);
    ahead = writeStates(raw);
}

template <typename T, long MaxOrder>
inline FloatPair CUnitWIIRLatticePair<T, MaxOrder>::writeStates(FloatPair y)
{
    // Each stage's new states, and the next sample's prediction through a stage one
    // stage later, after the following stage's states: the state pass is the chain that
    // links sample to sample, so its operations come first in program order and the
    // prediction, which only reads the new states, fills in behind it. Each chain's
    // operations and their order are those of the stage-by-stage pass.
    const std::int32_t n = left.order;
    const T* __restrict const kl = left.coefficients;
    const T* __restrict const prevl = left.stateToggle ? left.stateA : left.stateB;
    T* __restrict const nextl = left.stateToggle ? left.stateB : left.stateA;
    const T* __restrict const kr = right.coefficients;
    const T* __restrict const prevr = right.stateToggle ? right.stateA : right.stateB;
    T* __restrict const nextr = right.stateToggle ? right.stateB : right.stateA;

    WIIRLatticeStages<FloatPair> s(FloatPair(left.warp, right.warp), FloatPair(left.allpassGain, right.allpassGain),
                                   FloatPair(left.denormalOffset, right.denormalOffset));
    FloatPair a = FloatPair::load(prevl, prevr);
    FloatPair k = FloatPair::load(kl, kr);
    FloatPair b = s.stateFirst(a, y);
    b.store(nextl, nextr);
    if (n > 1) {
        // Stage 1's states, then the prediction through stage 0.
        const FloatPair a1 = FloatPair::load(prevl + 1, prevr + 1);
        const FloatPair k1 = FloatPair::load(kl + 1, kr + 1);
        const FloatPair b0 = b;
        b = s.stateStage(a, a1, k);
        b.store(nextl + 1, nextr + 1);
        s.predictFirst(b0, k);
        a = a1;
        // Stage j's states, then the prediction through stage j - 1 (held in b, k).
        FloatPair kPrev = k;
        k = k1;
        for (std::int32_t j = 2; j < n; ++j) {
            const FloatPair aPrev = a;
            a = FloatPair::load(prevl + j, prevr + j);
            const FloatPair kj = FloatPair::load(kl + j, kr + j);
            const FloatPair bLast = b;
            b = s.stateStage(aPrev, a, k);
            b.store(nextl + j, nextr + j);
            s.predictStage(bLast, k, kPrev);
            kPrev = k;
            k = kj;
        }
        s.predictStage(b, k, kPrev);
    } else {
        s.predictFirst(b, k);
    }
    left.endStates();
    right.endStates();
    return s.acc;
}

}  // namespace usp
