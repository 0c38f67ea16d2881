/*
 * Passes order values from recording threads to a writing thread through a ring whose slots each
 * carry a sequence number. record claims a position, stores the value and publishes it through the
 * slot's sequence; take claims the same position later and hands the slot on to the next lap. The
 * shared positions use relaxed ordering because the slot sequences alone order access to the
 * values.
 */
#include "dsp/OrderChangeLog.h"

#include <charconv>
#include <cstring>

namespace usp {

OrderChangeLog& OrderChangeLog::instance() noexcept
{
    // Constant initialisation leaves no guard to take on first use, and the
    // destructor is trivial, so the log outlives every static that records into it.
    static constinit OrderChangeLog log;
    return log;
}

void OrderChangeLog::record(long requested) noexcept
{
    std::size_t position = enqueue_.load(std::memory_order_relaxed);
    for (;;) {
        Slot& slot = slots_[position & (kCapacity - 1)];
        const std::size_t sequence = slot.sequence.load(std::memory_order_acquire);
        // The signed difference stays right when the counters wrap. At position 256 with slot 0
        // still at sequence 1, it is -255: full.
        const auto difference = static_cast<std::ptrdiff_t>(sequence - position);
        if (difference == 0) {
            // A failed exchange reloads position, so the loop simply tries again.
            if (enqueue_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                slot.value = requested;
                // Must follow the value's write: a consumer that acquires this sequence then sees
                // the value.
                slot.sequence.store(position + 1, std::memory_order_release);
                return;
            }
        } else if (difference < 0) {
            // Full: the oldest line has not been written yet.
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return;
        } else {
            position = enqueue_.load(std::memory_order_relaxed);
        }
    }
}

bool OrderChangeLog::take(long& requested) noexcept
{
    std::size_t position = dequeue_.load(std::memory_order_relaxed);
    for (;;) {
        Slot& slot = slots_[position & (kCapacity - 1)];
        const std::size_t sequence = slot.sequence.load(std::memory_order_acquire);
        const auto difference = static_cast<std::ptrdiff_t>(sequence - (position + 1));
        if (difference == 0) {
            if (dequeue_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                requested = slot.value;
                // Frees the slot one lap on: taken at position 3, it becomes 259, which the
                // producer at 259 expects.
                slot.sequence.store(position + kCapacity, std::memory_order_release);
                return true;
            }
        } else if (difference < 0) {
            // Also reached while a producer has claimed this slot but not yet published it.
            return false;  // empty
        } else {
            position = dequeue_.load(std::memory_order_relaxed);
        }
    }
}

bool OrderChangeLog::pending() const noexcept
{
    const std::size_t position = dequeue_.load(std::memory_order_relaxed);
    const Slot& slot = slots_[position & (kCapacity - 1)];
    return slot.sequence.load(std::memory_order_acquire) == position + 1 ||
           dropped_.load(std::memory_order_relaxed) > 0;
}

std::uint64_t OrderChangeLog::take_dropped() noexcept { return dropped_.exchange(0, std::memory_order_relaxed); }

std::size_t OrderChangeLog::format(long requested, char (&out)[kLineCapacity]) noexcept
{
    static constexpr char prefix[] = "UnitWarpedLattice::SetOrder(";
    std::size_t length = sizeof prefix - 1;
    std::memcpy(out, prefix, length);
    // One byte is held back for the closing parenthesis; no terminating zero is written, so
    // callers need the returned length.
    const auto [end, error] = std::to_chars(out + length, out + kLineCapacity - 1, requested);
    (void)error;  // the room holds every long
    length = static_cast<std::size_t>(end - out);
    out[length++] = ')';
    return length;
}

}  // namespace usp
