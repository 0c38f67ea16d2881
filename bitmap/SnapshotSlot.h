#pragma once
// A value that threads which may wait build and replace, and that one thread which
// must never wait (the audio thread) reads: the value is published by an atomic
// pointer swap and never changed once published; the replaced value is freed by the
// thread that replaced it, once the reader can no longer hold it.
//
//   SnapshotSlot<Image> slot(std::make_unique<Image>());
//   // writer (one at a time; the owner serialises writers, e.g. with a mutex):
//   std::unique_ptr<Image> old = slot.publish(std::make_unique<Image>(...));
//   old.reset();                          // freed here, off the audio thread
//   // reader (audio thread):
//   {
//       SnapshotSlot<Image>::Reading reading(slot);   // never waits
//       use(*reading);                                 // valid until the scope ends
//   }
//
// Reclamation: the reader keeps an epoch counter that only it writes, odd while it
// reads. It makes the counter odd, then loads the pointer, and makes it even again
// when done (both ends sequentially consistent with the writer's swap). publish()
// swaps the pointer, then loads the epoch once: an even epoch means that no reading
// that could have loaded the old pointer is still going on (one that starts later
// finds the new pointer); an odd one means that the reading of that epoch may hold
// it, and publish waits (yielding) until the epoch moves on. Only the writer waits,
// for the end of one short reading at most; the reader never waits, retries or
// frees. The wait also orders the reader's last use of the old value before its
// deletion (acquire on the epoch, release at the end of the reading).
//
// Threads: one reading thread at a time (Reading, never nested), writers one at a
// time (publish, latest); the two sides run concurrently.
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace vxfx {

template <typename T>
class SnapshotSlot {
public:
    explicit SnapshotSlot(std::unique_ptr<T> first) : current_(first.release()) {}
    ~SnapshotSlot() { delete current_.load(std::memory_order_relaxed); }
    SnapshotSlot(const SnapshotSlot&) = delete;
    SnapshotSlot& operator=(const SnapshotSlot&) = delete;

    // ---- writers (may wait) ---------------------------------------------------------
    // Installs fresh and returns the value it replaced once no reading can hold it.
    std::unique_ptr<T> publish(std::unique_ptr<T> fresh)
    {
        T* const old = current_.exchange(fresh.release(), std::memory_order_seq_cst);
        const std::uint64_t epoch = epoch_.load(std::memory_order_seq_cst);
        if (epoch & 1u) {
            while (epoch_.load(std::memory_order_acquire) == epoch)
                std::this_thread::yield();
        }
        return std::unique_ptr<T>(old);
    }

    // The value last published; for writers, which alone replace it.
    const T& latest() const { return *current_.load(std::memory_order_relaxed); }

    // ---- the reader (never waits) -----------------------------------------------------
    class Reading {
    public:
        explicit Reading(const SnapshotSlot& slot) noexcept : slot_(slot)
        {
            const std::uint64_t epoch = slot_.epoch_.load(std::memory_order_relaxed);
            slot_.epoch_.store(epoch + 1, std::memory_order_seq_cst);
            value_ = slot_.current_.load(std::memory_order_seq_cst);
        }
        ~Reading()
        {
            slot_.epoch_.store(slot_.epoch_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        }
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

        const T& operator*() const noexcept { return *value_; }
        const T* operator->() const noexcept { return value_; }

    private:
        const SnapshotSlot& slot_;
        const T* value_ = nullptr;
    };

private:
    std::atomic<T*> current_;
    // Written by the reader only: odd while a reading is going on.
    mutable std::atomic<std::uint64_t> epoch_{0};
};

}  // namespace vxfx
