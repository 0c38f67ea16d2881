#pragma once
// A number that one thread may write while others read it, with no ordering beyond the
// value itself: the audio thread writes parameter values through to the live program
// while the editor's thread exports or imports programs. It reads and writes like the
// plain number it holds (relaxed atomic loads and stores: plain moves on common
// processors), and copies by value.
#include <atomic>

namespace vx {

template <typename T>
class RelaxedValue {
public:
    RelaxedValue() = default;
    RelaxedValue(T value) : value_(value) {}
    RelaxedValue(const RelaxedValue& other) : value_(other.load()) {}
    RelaxedValue& operator=(const RelaxedValue& other) {
        store(other.load());
        return *this;
    }
    RelaxedValue& operator=(T value) {
        store(value);
        return *this;
    }
    operator T() const { return load(); }

    T load() const { return value_.load(std::memory_order_relaxed); }
    void store(T value) { value_.store(value, std::memory_order_relaxed); }

private:
    std::atomic<T> value_{T()};
};

}  // namespace vx
