#include <gtest/gtest.h>

#include <cstdint>

#include "lv2/SnapshotMailbox.h"

namespace tsv::lv2 {
namespace {

using Part = EngineSnapshot::Part;

EngineSnapshot snapshot(std::uint32_t parts, std::int32_t program) {
    EngineSnapshot s;
    s.parts = parts;
    s.program = program;
    return s;
}

// Snapshots run() has not taken yet add up their parts, the newest one's contents
// win, and a restore (FollowPorts) drops the values a program change before it was
// to apply: after a restore the ports play.
TEST(SnapshotMailbox, PendingSnapshotsMergeAndARestoreDropsEarlierValues) {
    struct Case {
        const char* what;
        std::uint32_t first, second, expected;
    };
    const Case cases[] = {
        {"program, then names", Part::ApplyValues | Part::SendValues, Part::SendNames,
         Part::ApplyValues | Part::SendValues | Part::SendNames},
        {"program, then restore", Part::ApplyValues | Part::SendValues | Part::SendProgram,
         Part::FollowPorts | Part::SendNames, Part::SendValues | Part::SendProgram | Part::FollowPorts | Part::SendNames},
        {"restore, then program", Part::FollowPorts | Part::SendNames, Part::ApplyValues | Part::SendValues,
         Part::FollowPorts | Part::SendNames | Part::ApplyValues | Part::SendValues},
    };
    for (const Case& c : cases) {
        SnapshotMailbox box;
        ASSERT_TRUE(box.publish(snapshot(c.first, 3))) << c.what;
        ASSERT_TRUE(box.publish(snapshot(c.second, 7))) << c.what;
        EngineSnapshot out;
        ASSERT_TRUE(box.take(out)) << c.what;
        EXPECT_EQ(out.parts, c.expected) << c.what;
        EXPECT_EQ(out.program, 7) << c.what;
        EXPECT_FALSE(box.take(out)) << c.what << ": taken twice";
    }
}

}  // namespace
}  // namespace tsv::lv2
