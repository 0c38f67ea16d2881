#pragma once
// Counts what the calling thread does, while armed, that an audio thread must never
// do: take or wait on a lock (pthread mutexes, condition variables, read-write
// locks, semaphores, and so std::mutex and boost::mutex), make a system call
// through its library entry (syscall, and so futex; read, write, open, close,
// nanosleep, sched_yield, poll, stdio output and file opening), allocate or free
// with operator new/delete, or throw.
//
//   tsv::test::SystemCallGuard guard;          // arms this thread, counts from 0
//   effect.process_audio(inputs, outputs, frames, 2);
//   EXPECT_EQ(guard.count(), 0u) << guard.calls();
//
// The entry points are interposed: SystemCallGuard.cpp defines them in the test
// program (exported with SystemCallGuard.list, so that plug-ins the program loads
// reach them too) and passes every call on to the next definition (the C library's,
// or a sanitizer's). Only calls made by an armed thread count, so other threads may
// lock and wait as they like while it runs. Calls that the C library makes inside
// itself (its own locks, the writes under fprintf) do not pass through these
// entries; their public entries do.
//
// Allocations are seen through AllocationCounter's operator new and delete, which
// the program must link as well (tsv_test_support).
#include <cstddef>
#include <string>

namespace tsv::test {

class SystemCallGuard {
public:
    SystemCallGuard();   // arms the calling thread
    ~SystemCallGuard();  // disarms it
    SystemCallGuard(const SystemCallGuard&) = delete;
    SystemCallGuard& operator=(const SystemCallGuard&) = delete;

    // Calls this thread made while armed, since construction.
    std::size_t count() const;
    // The same by entry point, e.g. "pthread_mutex_lock 2, write 1"; empty when none.
    std::string calls() const;

    // While one lives, the calling thread's calls do not count (for a host's own
    // callback that the code under test calls, such as an LV2 worker's schedule).
    class Pause {
    public:
        Pause();
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;
    };

    // Room for the counts of every interposed entry point.
    static constexpr std::size_t kMaxEntries = 64;

private:
    std::size_t start_[kMaxEntries];
};

}  // namespace tsv::test
