#pragma once
// Storage, order and coefficient handling of the warped lattice filters.
//
// The four per-stage arrays (targets, current coefficients and the two state
// arrays used alternately) live in one zero-filled block. The block is sized
// once for the largest order, so that an order change only moves the end of
// the arrays in use and never allocates on the audio thread.

#include "dsp/CUnitProcessorBase.h"
#include "dsp/OrderChangeLog.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace usp {

template <typename T, long MaxOrder>
class CUnitWarpedLatticeBase : public CUnitProcessorBase<T> {
    static_assert(MaxOrder >= 2, "a lattice has at least two stages");

public:
    static constexpr std::int32_t kMinOrder = 2;
    static constexpr std::int32_t kMaxOrder = static_cast<std::int32_t>(MaxOrder);
    // Entries per array: the largest capacity (order + 1) rounded up to a multiple of 4.
    static constexpr std::int32_t kArrayLength = ((kMaxOrder + 1) + 3) / 4 * 4;

    CUnitWarpedLatticeBase();
    ~CUnitWarpedLatticeBase() override = default;

    T tick(T x) override = 0;
    void reset() override;
    virtual void setReflectionCoefficients(const T* k, int n);
    virtual void setTargetReflectionCoefficients(const T* k, int n);
    virtual void setTargetReflectionCoefficients(const T* k, int n, T offset);
    virtual void setOrder(long n);
    virtual void tickCoefficients() {}
    virtual void allocateState();

    // Views into the state block, kArrayLength entries each.
    T* targetCoefficients = nullptr;
    T* coefficients = nullptr;
    T* stateA = nullptr;
    T* stateB = nullptr;

    T warp = T(0.5);
    T glide;
    T allpassGain = T(1);
    T loopGain = T(1);
    T resonance = T(0.95);
    std::int32_t order = 0;
    std::int32_t capacity = 0;
    bool stateToggle = true;
    T coefficientScale = T(1);

protected:
    static constexpr T kTinyCoefficient = T(1e-7);

private:
    void resetArrays();

    std::unique_ptr<T[]> stateBlock;
};

template <typename T, long MaxOrder>
CUnitWarpedLatticeBase<T, MaxOrder>::CUnitWarpedLatticeBase()
    : glide(static_cast<T>(std::pow(T(0.5), T(1) / (T(0.2) * this->sampleRate))))
{
    CUnitWarpedLatticeBase::setOrder(kMinOrder);
    resetArrays();
}

template <typename T, long MaxOrder>
void CUnitWarpedLatticeBase<T, MaxOrder>::allocateState()
{
    std::unique_ptr<T[]> block(new T[4 * static_cast<std::size_t>(kArrayLength)]());
    stateBlock = std::move(block);
    T* const p = stateBlock.get();
    targetCoefficients = p;
    coefficients = p + kArrayLength;
    stateA = p + 2 * kArrayLength;
    stateB = p + 3 * kArrayLength;
}

template <typename T, long MaxOrder>
void CUnitWarpedLatticeBase<T, MaxOrder>::setOrder(long n)
{
    std::int32_t clamped;
    if (n < kMinOrder)
        clamped = kMinOrder;
    else if (n > kMaxOrder)
        clamped = kMaxOrder;
    else
        clamped = static_cast<std::int32_t>(n);
    if (clamped == order)
        return;

    // Only recorded here, also on the audio thread: a thread that may wait writes
    // the line later (OrderChangeLog).
    OrderChangeLog::instance().record(n);

    if (!stateBlock)
        allocateState();
    // Entries below min(old, new capacity) keep their values in place; the
    // slots that come into use start from rest.
    const std::int32_t oldCapacity = capacity;
    capacity = clamped + 1;
    order = clamped;
    for (std::int32_t i = oldCapacity; i < capacity; ++i) {
        targetCoefficients[i] = kTinyCoefficient;
        coefficients[i] = kTinyCoefficient;
        stateA[i] = T(0);
        stateB[i] = T(0);
    }
}

template <typename T, long MaxOrder>
void CUnitWarpedLatticeBase<T, MaxOrder>::setTargetReflectionCoefficients(const T* k, int n)
{
    if (!k)
        return;
    const int count = n < capacity ? n : capacity;
    for (int i = 0; i < count; ++i) {
        const T v = std::fabs(k[i]);
        if (!(v < T(1)))
            continue;
        targetCoefficients[i] = v < T(1e-9) ? kTinyCoefficient : k[i] * coefficientScale;
    }
}

template <typename T, long MaxOrder>
void CUnitWarpedLatticeBase<T, MaxOrder>::setTargetReflectionCoefficients(const T* k, int n, T offset)
{
    if (!k || n <= 0)
        return;
    T o = offset;
    if (!(o > T(0)))
        o = T(0);
    else if (o > T(1))
        o = T(1);
    const T first = static_cast<T>(n) * o;
    const std::int64_t start = first < static_cast<T>(n) ? static_cast<std::int64_t>(first) : n;
    const int count = n < capacity ? n : capacity;
    for (int j = 0; j < count; ++j) {
        const T v = k[(start + j) % n];
        const T a = std::fabs(v);
        if (!(a < T(1)))
            continue;
        targetCoefficients[j] = a < T(1e-7) ? kTinyCoefficient : v * coefficientScale;
    }
}

template <typename T, long MaxOrder>
void CUnitWarpedLatticeBase<T, MaxOrder>::setReflectionCoefficients(const T* k, int n)
{
    if (!k)
        return;
    const int count = n < capacity ? n : capacity;
    for (int i = 0; i < count; ++i)
        coefficients[i] = std::fabs(k[i]) < T(1e-9) ? kTinyCoefficient : k[i] * coefficientScale;
    setTargetReflectionCoefficients(k, n);
}

template <typename T, long MaxOrder>
void CUnitWarpedLatticeBase<T, MaxOrder>::reset()
{
    CUnitProcessorBase<T>::reset();
    warp = T(1e-7);
    if (!(std::fabs(resonance) < T(1)))
        resonance = T(0.9);
    resetArrays();
}

template <typename T, long MaxOrder>
void CUnitWarpedLatticeBase<T, MaxOrder>::resetArrays()
{
    for (std::int32_t i = 0; i < capacity; ++i) {
        stateA[i] = T(0);
        stateB[i] = T(0);
        targetCoefficients[i] = kTinyCoefficient;
        coefficients[i] = kTinyCoefficient;
    }
}

}  // namespace usp
