#pragma once
// Hands the newest EngineSnapshot from the worker or the state thread (one at a
// time) to run(). A snapshot that run() has not taken yet is replaced by the next
// one, which then carries the parts of both: each snapshot holds the whole current
// state, so only the parts to act on add up. A program's values to apply (ApplyScan)
// that run() has not taken yet are kept by a next snapshot that applies none: until
// run() has applied them, the effect does not hold them. A restore (FollowPorts)
// drops values to apply that it finds pending: after a restore the ports play.
//
//   worker/state:  mailbox.publish(snapshot)
//   run():         if (mailbox.take(out)) ...     (never waits)
#include <atomic>
#include <cstdint>

#include "lv2/EngineSnapshot.h"

namespace tsv::lv2 {

class SnapshotMailbox {
public:
    // Waits (briefly) while run() copies; false when run() held it for too long.
    bool publish(const EngineSnapshot& snapshot);
    // Audio side: non-blocking; false when nothing new is there.
    bool take(EngineSnapshot& out);

private:
    enum State : std::uint32_t { Empty, Writing, Ready, Reading };

    EngineSnapshot snapshot_;
    std::atomic<std::uint32_t> state_{Empty};
};

}  // namespace tsv::lv2
