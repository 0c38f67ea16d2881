#pragma once
// All-pole lattice filter whose unit delays are first-order allpass sections
// with coefficient `warp`. The delay-free loop through the allpass chain is
// resolved by `loopGain`, computed once per coefficient update.

#include "dsp/CUnitWarpedLatticeBase.h"

#include <cmath>
#include <cstdint>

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
    if (std::fabs(this->warp) < T(1e-10))
        this->warp = T(0);
    const T lambda = this->warp;
    this->allpassGain = T(1) - lambda * lambda;

    const std::int32_t n = this->order;
    const T g = this->glide;
    const T rho = this->resonance;
    const T d = this->denormalOffset;
    T* const k = this->coefficients;
    const T* const target = this->targetCoefficients;
    for (std::int32_t i = 0; i < n; ++i)
        k[i] = (g * k[i] + (T(1) - g) * target[i] * rho) + d;

    T a = -lambda;
    T b = T(1);
    T s = T(0);
    for (std::int32_t i = 0; i < n; ++i) {
        const T ki = k[i];
        s = s + a * ki;
        const T aOld = a;
        a = -lambda * (a - b * ki);
        b = b - aOld * ki;
    }
    this->loopGain = T(1) / (T(1) - s);
}

template <typename T, long MaxOrder>
inline T CUnitWIIRLattice<T, MaxOrder>::tick(T x)
{
    const std::int32_t n = this->order;
    const T lambda = this->warp;
    const T mu = this->allpassGain;
    const T d = this->denormalOffset;
    // The four arrays are disjoint parts of one block.
    const T* __restrict const k = this->coefficients;
    const T* __restrict const prev = this->stateToggle ? this->stateA : this->stateB;
    T* __restrict const next = this->stateToggle ? this->stateB : this->stateA;

    // Contribution of the current sample through the allpass chain.
    T t = mu * prev[0];
    T acc = k[0] * t;
    T c = -acc;
    T p = T(0);
    T kp = k[0];
    for (std::int32_t i = 1; i < n; ++i) {
        const T u = t - p * kp;
        t = mu * prev[i] - lambda * u;
        acc = acc + k[i] * t;
        p = c;
        c = c - k[i] * t;
        kp = k[i];
    }

    const T y = (x + acc) * this->loopGain;

    // New chain states. (-b) * lambda and b * (-lambda) round alike; the
    // latter keeps the sign flip off the dependency chain.
    const T negLambda = -lambda;
    next[0] = lambda * prev[0] + y;
    T r = y;
    for (std::int32_t j = 1; j < n; ++j) {
        const T v = (next[j - 1] * negLambda) + prev[j - 1];
        next[j] = ((lambda * prev[j] + v) - r * k[j - 1]) + d;
        r = r - v * k[j - 1];
    }

    this->denormalOffset = -d;
    this->stateToggle = !this->stateToggle;

    const T out = std::fabs(static_cast<double>(y)) < 1e-10 ? T(0) : y;
    this->lastOutput = out;
    return out;
}

}  // namespace usp
