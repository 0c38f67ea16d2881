#include "lv2/SnapshotMailbox.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace tsv::lv2 {

bool SnapshotMailbox::publish(const EngineSnapshot& snapshot) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        std::uint32_t expected = state_.load(std::memory_order_acquire);
        if (expected == Empty || expected == Ready) {
            if (!state_.compare_exchange_weak(expected, Writing, std::memory_order_acq_rel)) continue;
            std::uint32_t pending = expected == Ready ? snapshot_.parts : 0;
            // Values applied behind the ports before a restore are not to play after it.
            if (snapshot.parts & EngineSnapshot::FollowPorts)
                pending &= ~std::uint32_t(EngineSnapshot::ApplyValues | EngineSnapshot::ApplyScan);
            if (pending & EngineSnapshot::ApplyScan && !(snapshot.parts & EngineSnapshot::ApplyValues)) {
                // A program's values still to be applied stay: the effect takes them
                // only once run() has given them to the component, so the effect's
                // values in the newer snapshot are still the old ones.
                EngineSnapshot merged = snapshot;
                std::memcpy(merged.values, snapshot_.values, sizeof merged.values);
                snapshot_ = merged;
            } else {
                snapshot_ = snapshot;
            }
            snapshot_.parts |= pending;
            state_.store(Ready, std::memory_order_release);
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

bool SnapshotMailbox::take(EngineSnapshot& out) {
    std::uint32_t expected = Ready;
    if (!state_.compare_exchange_strong(expected, Reading, std::memory_order_acq_rel)) return false;
    out = snapshot_;
    state_.store(Empty, std::memory_order_release);
    return true;
}

}  // namespace tsv::lv2
