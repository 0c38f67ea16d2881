#pragma once
// All-pole lattice filter whose unit delays are first-order allpass sections
// with coefficient `warp`. The delay-free loop through the allpass chain is
// resolved by `loopGain`, computed once per coefficient update.

#include "dsp/CUnitWarpedLatticeBase.h"
#include "dsp/WIIRLatticeStages.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace usp {

template <typename T, long MaxOrder>
class CUnitWIIRLattice final : public CUnitWarpedLatticeBase<T, MaxOrder> {
    using Base = CUnitWarpedLatticeBase<T, MaxOrder>;

public:
    CUnitWIIRLattice()
    {
        this->coefficientScale = T(-1);
        CUnitWIIRLattice::tickCoefficients();
    }
    ~CUnitWIIRLattice() override = default;

    T tick(T x) override;
    void setOrder(long n) override;
    void tickCoefficients() override;

    // The first pass of tick: what the present states contribute to the coming
    // output through the allpass chain before the delay-free loop is closed.
    T contribution() const;

    // tick for a sample whose contribution is already known, passed in `ahead`.
    // While the new states are formed, the contribution of the sample after is
    // computed from them with the present coefficients and left in `ahead`, so that
    // it no longer waits for the end of the state pass. Gives exactly what tick
    // gives as long as the states, coefficients, warp, allpassGain and order change
    // only through tickAhead in between; after any other change, take
    // contribution() again.
    T tickAhead(T x, T& ahead);

    // An output of a magnitude above outputLimit, or one that is not a number, means
    // that the recursion has run away. That output is replaced by 0 and the states
    // start again from rest, so that the filter recovers instead of holding states
    // that are not numbers; coefficients, warp and resonance stay. The limit is the
    // largest float unless the user of the filter needs a smaller one.
    T outputLimit = std::numeric_limits<T>::max();
    bool withinLimit(T y) const { return std::fabs(y) <= outputLimit; }

    // The end of a sample, in two parts: recordOutput records the output y as
    // lastOutput, flushed to 0 when tiny, and returns it; endStates flips the offset
    // and the state arrays once the sample's states are written.
    T recordOutput(T y)
    {
        const T out = std::fabs(static_cast<double>(y)) < 1e-10 ? T(0) : y;
        this->lastOutput = out;
        return out;
    }
    void endStates()
    {
        this->denormalOffset = -this->denormalOffset;
        this->stateToggle = !this->stateToggle;
    }

    // The first part of tickCoefficients: a tiny warp becomes 0, and the allpass gain
    // follows the warp.
    void flushWarp()
    {
        if (std::fabs(this->warp) < T(1e-10))
            this->warp = T(0);
        this->allpassGain = T(1) - this->warp * this->warp;
    }

    // How often the states were cleared after a runaway.
    std::uint32_t runawayCount = 0;

private:
    template <bool Ahead>
    T advance(T x, T acc, T* ahead);
    T recoverFromRunaway(T* ahead);
};

template <typename T, long MaxOrder>
void CUnitWIIRLattice<T, MaxOrder>::setOrder(long n)
{
    const std::int32_t oldCapacity = this->capacity;
    Base::setOrder(n);
    if (this->capacity != oldCapacity)
        tickCoefficients();
}

template <typename T, long MaxOrder>
void CUnitWIIRLattice<T, MaxOrder>::tickCoefficients()
{
    flushWarp();
    const std::int32_t n = this->order;
    T* const k = this->coefficients;
    const T* const target = this->targetCoefficients;
    WIIRLatticeCoefficientStages<T> c(this->glide, this->resonance, this->denormalOffset, this->warp);
    for (std::int32_t i = 0; i < n; ++i)
        k[i] = c.glide(k[i], target[i]);
    for (std::int32_t i = 0; i < n; ++i)
        c.loopStage(k[i]);
    this->loopGain = c.loopGain();
}

template <typename T, long MaxOrder>
T CUnitWIIRLattice<T, MaxOrder>::contribution() const
{
    const std::int32_t n = this->order;
    const T* const k = this->coefficients;
    const T* const prev = this->stateToggle ? this->stateA : this->stateB;
    WIIRLatticeStages<T> s(this->warp, this->allpassGain, this->denormalOffset);
    s.predictFirst(prev[0], k[0]);
    for (std::int32_t i = 1; i < n; ++i)
        s.predictStage(prev[i], k[i], k[i - 1]);
    return s.acc;
}

template <typename T, long MaxOrder>
inline T CUnitWIIRLattice<T, MaxOrder>::tick(T x)
{
    return advance<false>(x, contribution(), nullptr);
}

template <typename T, long MaxOrder>
inline T CUnitWIIRLattice<T, MaxOrder>::tickAhead(T x, T& ahead)
{
    return advance<true>(x, ahead, &ahead);
}

template <typename T, long MaxOrder>
template <bool Ahead>
inline T CUnitWIIRLattice<T, MaxOrder>::advance(T x, T acc, T* ahead)
{
    const T y = (x + acc) * this->loopGain;
    if (!withinLimit(y))
        return recoverFromRunaway(ahead);

    const std::int32_t n = this->order;
    // The four arrays are disjoint parts of one block.
    const T* __restrict const k = this->coefficients;
    const T* __restrict const prev = this->stateToggle ? this->stateA : this->stateB;
    T* __restrict const next = this->stateToggle ? this->stateB : this->stateA;

    // New chain states; with Ahead the next sample's prediction follows each new state.
    WIIRLatticeStages<T> s(this->warp, this->allpassGain, this->denormalOffset);
    T b = s.stateFirst(prev[0], y);
    next[0] = b;
    if constexpr (Ahead)
        s.predictFirst(b, k[0]);
    for (std::int32_t j = 1; j < n; ++j) {
        b = s.stateStage(prev[j - 1], prev[j], k[j - 1]);
        next[j] = b;
        if constexpr (Ahead)
            s.predictStage(b, k[j], k[j - 1]);
    }
    if constexpr (Ahead)
        *ahead = s.acc;

    endStates();
    return recordOutput(y);
}

template <typename T, long MaxOrder>
T CUnitWIIRLattice<T, MaxOrder>::recoverFromRunaway(T* ahead)
{
    // The states are cleared; coefficients, warp and resonance stay. The sample is
    // otherwise counted as usual, so the offset keeps alternating.
    for (std::int32_t i = 0; i < this->capacity; ++i) {
        this->stateA[i] = T(0);
        this->stateB[i] = T(0);
    }
    ++runawayCount;
    endStates();
    recordOutput(T(0));
    if (ahead)
        *ahead = contribution();
    return T(0);
}

}  // namespace usp
