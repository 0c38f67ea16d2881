/*
 * Keeps paths in fixed slots that move from Free through Claimed to Listed and back, without locks
 * or allocation.
 */
#include "platform/files/StagedFileTable.h"

#include <unistd.h>

#include <cstring>

namespace tsv::platform {

StagedFileTable& StagedFileTable::instance() {
    static StagedFileTable table;
    return table;
}

int StagedFileTable::add(std::string_view path) {
    // A length of PATH_MAX would leave no room for the terminator.
    if (path.size() >= PATH_MAX) return -1;
    for (std::size_t i = 0; i < capacity; ++i) {
        int expected = Free;
        // Claimed keeps other adders and remove_all() off the slot while its path is copied; the
        // release store of Listed then publishes the whole path.
        if (!slots_[i].state.compare_exchange_strong(expected, Claimed, std::memory_order_acq_rel)) continue;
        std::memcpy(slots_[i].path, path.data(), path.size());
        slots_[i].path[path.size()] = '\0';
        slots_[i].state.store(Listed, std::memory_order_release);
        return static_cast<int>(i);
    }
    return -1;
}

void StagedFileTable::drop(int slot) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= capacity) return;
    slots_[slot].state.store(Free, std::memory_order_release);
}

void StagedFileTable::remove_all() {
    for (Slot& slot : slots_)
        if (slot.state.load(std::memory_order_acquire) == Listed) ::unlink(slot.path);
}

}  // namespace tsv::platform
