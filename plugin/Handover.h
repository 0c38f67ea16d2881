#pragma once
// Hands the newest value of T from a writer (the worker or the state thread, one at a
// time) to the audio thread, which never waits. A value the reader has not taken yet is
// replaced by the next one: each value says everything the reader needs, so nothing of
// an older one has to be kept.
//
//   writer:  handover.publish(value)                 copies in, or
//            if (T* v = handover.begin_write()) { fill *v; handover.publish(); }
//   reader:  if (handover.take(out)) ...             copies out, or
//            if (const T* v = handover.begin_read()) { use *v; handover.end_read(); }
//
// The writer waits (briefly, at most a second) only while the reader copies.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>

namespace tsv::plugin {

template <typename T>
class Handover {
public:
    template <typename... Args>
    explicit Handover(Args&&... args) : value_(std::forward<Args>(args)...) {}
    Handover(const Handover&) = delete;
    Handover& operator=(const Handover&) = delete;

    // ---- writer thread ----
    // Worker or state thread: the value to fill (a ready one not taken yet is written
    // over), or null when the reader held it for longer than a second. publish() or
    // abandon() must follow a non-null result.
    T* begin_write() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        for (;;) {
            std::uint32_t expected = state_.load(std::memory_order_acquire);
            if (expected == Empty || expected == Ready) {
                if (state_.compare_exchange_weak(expected, Writing, std::memory_order_acq_rel)) return &value_;
                continue;
            }
            if (std::chrono::steady_clock::now() > deadline) return nullptr;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    // Worker or state thread: the value filled since begin_write() is the reader's.
    void publish() { state_.store(Ready, std::memory_order_release); }
    // Worker or state thread: nothing new after all (a ready value written over is gone).
    void abandon() { state_.store(Empty, std::memory_order_release); }
    // Worker or state thread: copies value in; false when the reader held it too long.
    bool publish(const T& value) {
        T* slot = begin_write();
        if (!slot) return false;
        *slot = value;
        publish();
        return true;
    }

    // ---- audio thread (never waits) ----
    // Audio thread: the ready value, or null when nothing new is there. end_read(),
    // cancel_read() must follow a non-null result.
    const T* begin_read() {
        std::uint32_t expected = Ready;
        if (!state_.compare_exchange_strong(expected, Reading, std::memory_order_acq_rel)) return nullptr;
        return &value_;
    }
    // Audio thread: the value was used.
    void end_read() { state_.store(Empty, std::memory_order_release); }
    // Audio thread: gives the value back, to be read again later.
    void cancel_read() { state_.store(Ready, std::memory_order_release); }
    // Audio thread: drops a ready value without reading it.
    void discard() {
        std::uint32_t expected = Ready;
        state_.compare_exchange_strong(expected, Empty, std::memory_order_acq_rel);
    }
    // Audio thread: copies the ready value out; false when nothing new is there.
    bool take(T& out) {
        const T* value = begin_read();
        if (!value) return false;
        out = *value;
        end_read();
        return true;
    }

private:
    enum State : std::uint32_t { Empty, Writing, Ready, Reading };

    T value_;
    std::atomic<std::uint32_t> state_{Empty};
};

}  // namespace tsv::plugin
