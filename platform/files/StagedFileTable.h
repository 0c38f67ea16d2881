#pragma once
// The process's staged output files that are still being written, so that a signal
// handler can remove them before the process ends (OutputFile adds and drops its
// hidden file here). Every member is async-signal-safe: the table is a fixed array
// of slots claimed with atomic operations, and remove_all() only calls unlink(2).
#include <atomic>
#include <climits>
#include <cstddef>
#include <string_view>

namespace tsv::platform {

class StagedFileTable {
public:
    static constexpr std::size_t capacity = 16;

    static StagedFileTable& instance();

    // The slot holding path, or -1 when the table is full or the path too long
    // (the file is then only removed by its owner, or as a stale file later).
    int add(std::string_view path);
    void drop(int slot);
    // Unlinks every file still listed; for signal handlers.
    void remove_all();

private:
    enum State : int { Free, Claimed, Listed };
    struct Slot {
        std::atomic<int> state{Free};
        char path[PATH_MAX] = {};
    };
    static_assert(std::atomic<int>::is_always_lock_free);

    Slot slots_[capacity];
};

}  // namespace tsv::platform
