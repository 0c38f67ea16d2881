#include "platform/au/AUElement.h"

namespace au {

void AUElement::UseIndexedParameters(std::uint32_t count) {
    auto values = std::make_unique<std::atomic<float>[]>(count);
    for (std::uint32_t i = 0; i < count; ++i) values[i].store(0.0f, std::memory_order_relaxed);
    values_ = std::move(values);
    count_ = count;
}

AudioUnitParameterValue AUElement::GetParameter(AudioUnitParameterID id) const {
    return id < count_ ? values_[id].load(std::memory_order_relaxed) : 0.0f;
}

void AUElement::SetParameter(AudioUnitParameterID id, AudioUnitParameterValue value) {
    if (id < count_) values_[id].store(value, std::memory_order_relaxed);
}

}  // namespace au
