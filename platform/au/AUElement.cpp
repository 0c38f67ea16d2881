/*
 * Swaps in zeroed parameter storage and counts the swap as one write, so readers comparing
 * Writes() see a change.
 */
#include "platform/au/AUElement.h"

namespace au {

void AUElement::UseIndexedParameters(std::uint32_t count) {
    auto values = std::make_unique<std::atomic<float>[]>(count);
    for (std::uint32_t i = 0; i < count; ++i) values[i].store(0.0f, std::memory_order_relaxed);
    values_ = std::move(values);
    count_ = count;
    writes_.fetch_add(1, std::memory_order_release);
}

}  // namespace au
