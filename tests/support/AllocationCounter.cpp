/*
 * Sends the program's heap allocations through malloc or aligned_alloc and adds one to a shared
 * counter for each while at least one AllocationCounter is alive. The operators at the end hand
 * over to counted_alloc() and counted_free(). A counter remembers the total at its start and
 * reports the difference, so several can overlap without disturbing one another.
 */
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Defined by a program that also wants to know which thread allocates
// (SystemCallGuard); absent otherwise.
extern "C" void tsv_test_heap_call(bool allocation) noexcept __attribute__((weak));

namespace {
std::atomic<std::size_t> g_allocations{0};
// A number of live counters, not a flag: when an inner counter ends, the outer one goes on
// counting.
std::atomic<int> g_armed{0};

void* counted_alloc(std::size_t size, std::size_t alignment) {
    // A weak function that no one defines has a null address, so it must be tested before the
    // call. The report does not depend on g_armed.
    if (tsv_test_heap_call) tsv_test_heap_call(true);
    if (g_armed.load(std::memory_order_relaxed) > 0) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    }
    // malloc(0) may return null, which would pass for a lack of memory below.
    if (size == 0) size = 1;
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else {
        // aligned_alloc wants a size that is a multiple of the alignment: 100 bytes at 64 become
        // 128.
        std::size_t rounded = (size + alignment - 1) / alignment * alignment;
        p = std::aligned_alloc(alignment, rounded);
    }
    if (!p) throw std::bad_alloc();
    return p;
}
void counted_free(void* p) noexcept {
    if (p && tsv_test_heap_call) tsv_test_heap_call(false);
    std::free(p);
}
}  // namespace

namespace tsv::test {
AllocationCounter::AllocationCounter() : start_(g_allocations.load()) { g_armed.fetch_add(1); }
AllocationCounter::~AllocationCounter() { g_armed.fetch_sub(1); }
std::size_t AllocationCounter::count() const { return g_allocations.load() - start_; }
void AllocationCounter::reset() { start_ = g_allocations.load(); }
}  // namespace tsv::test

void* operator new(std::size_t size) { return counted_alloc(size, alignof(std::max_align_t)); }
void* operator new[](std::size_t size) { return counted_alloc(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t al) { return counted_alloc(size, static_cast<std::size_t>(al)); }
void* operator new[](std::size_t size, std::align_val_t al) { return counted_alloc(size, static_cast<std::size_t>(al)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // The nothrow form must answer a failure with null, so the bad_alloc stops here.
    try { return counted_alloc(size, alignof(std::max_align_t)); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try { return counted_alloc(size, alignof(std::max_align_t)); } catch (...) { return nullptr; }
}
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { counted_free(p); }
