// The order-change record: lines in the order recorded, and a full ring that counts
// instead of waiting. (Threads at once: tests/concurrency.)
#include "dsp/OrderChangeLog.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using usp::OrderChangeLog;

// Empties the log into owned strings. Each view is copied inside the callback, so the lines stay
// valid whatever the log does with its text buffer later.
std::vector<std::string> drained(OrderChangeLog& log)
{
    std::vector<std::string> lines;
    log.drain([&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

TEST(OrderChangeLog, WritesTheRequestedOrdersOldestFirst)
{
    OrderChangeLog log;
    EXPECT_FALSE(log.pending());
    // LONG_MIN and LONG_MAX give the longest texts a long can produce, so a line buffer that is
    // too short would show here.
    for (long n : {150L, 1L, -7L, 0L, LONG_MIN, LONG_MAX})
        log.record(n);
    EXPECT_TRUE(log.pending());
    const std::vector<std::string> expected = {
        "UnitWarpedLattice::SetOrder(150)",
        "UnitWarpedLattice::SetOrder(1)",
        "UnitWarpedLattice::SetOrder(-7)",
        "UnitWarpedLattice::SetOrder(0)",
        "UnitWarpedLattice::SetOrder(" + std::to_string(LONG_MIN) + ")",
        "UnitWarpedLattice::SetOrder(" + std::to_string(LONG_MAX) + ")",
    };
    EXPECT_EQ(drained(log), expected);
    EXPECT_FALSE(log.pending());
    // Draining consumes: a second drain with nothing recorded in between yields no lines.
    EXPECT_TRUE(drained(log).empty());
}

TEST(OrderChangeLog, AFullRingDropsAndSaysHowManyLinesWereLost)
{
    OrderChangeLog log;
    const long extra = 37;
    // Records 0 to kCapacity + 36. The first kCapacity stay and the last 37 are dropped, so a full
    // ring keeps its oldest entries rather than overwriting them.
    for (long i = 0; i < static_cast<long>(OrderChangeLog::kCapacity) + extra; ++i)
        log.record(i);
    const std::vector<std::string> lines = drained(log);
    // The extra line is the loss report, which comes after the kept entries.
    ASSERT_EQ(lines.size(), OrderChangeLog::kCapacity + 1);
    EXPECT_EQ(lines.front(), "UnitWarpedLattice::SetOrder(0)");
    EXPECT_EQ(lines[OrderChangeLog::kCapacity - 1],
              "UnitWarpedLattice::SetOrder(" + std::to_string(OrderChangeLog::kCapacity - 1) + ")");
    EXPECT_EQ(lines.back(), "UnitWarpedLattice: order changes not recorded (log full): 37");
    // The ring is usable again, from its new place.
    log.record(5);
    // A single line also shows that the loss count was reset by the drain that reported it.
    EXPECT_EQ(drained(log), std::vector<std::string>{"UnitWarpedLattice::SetOrder(5)"});
}

}  // namespace
