#pragma once
// An element of a scope: the parameters it holds. Parameters are indexed
// 0 .. count-1 and stored as atomics, so the render thread and host threads
// may read and write them without a lock.
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/au/AUTypes.h"

namespace au {

class AUElement {
public:
    AUElement() = default;
    virtual ~AUElement() = default;
    AUElement(const AUElement&) = delete;
    AUElement& operator=(const AUElement&) = delete;

    // Replaces the parameter storage with count parameters, all 0.
    void UseIndexedParameters(std::uint32_t count);
    std::uint32_t GetNumberOfParameters() const { return count_; }
    bool HasParameter(AudioUnitParameterID id) const { return id < count_; }

    // Unknown ids read 0 and ignore writes.
    AudioUnitParameterValue GetParameter(AudioUnitParameterID id) const {
        return id < count_ ? values_[id].load(std::memory_order_relaxed) : 0.0f;
    }
    void SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value) {
        if (id >= count_) return;
        values_[id].store(value, std::memory_order_relaxed);
        writes_.fetch_add(1, std::memory_order_release);
    }
    // A count of the writes so far: while it stands still, every value is the same as
    // when it was read (a reader that took it before the values sees any later write
    // as a new count).
    std::uint32_t Writes() const { return writes_.load(std::memory_order_acquire); }

private:
    std::unique_ptr<std::atomic<float>[]> values_;
    std::uint32_t count_ = 0;
    std::atomic<std::uint32_t> writes_{0};
};

}  // namespace au
