#pragma once
// Common base of the per-sample processing units.

namespace usp {

// Tiny value added to recursive states (with alternating sign) so that they
// never decay into denormal numbers.
constexpr double kDenormalNumber = 1e-10;

template <typename T>
class CUnitProcessorBase {
public:
    CUnitProcessorBase() = default;
    virtual ~CUnitProcessorBase() = default;

    CUnitProcessorBase(const CUnitProcessorBase&) = delete;
    CUnitProcessorBase& operator=(const CUnitProcessorBase&) = delete;

    virtual void setSampleRate(T rate) { sampleRate = rate; }
    virtual T tick(T x) = 0;
    virtual void reset() { lastOutput = T(0); }
    virtual void force_debug() { reset(); }

    T denormalOffset = static_cast<T>(kDenormalNumber);
    T lastOutput = T(0);
    T sampleRate = T(44100);
};

}  // namespace usp
