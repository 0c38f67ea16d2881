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
    s.values[2] = static_cast<float>(program);
    return s;
}

// What the worker publishes when it selects a program.
constexpr std::uint32_t kProgram = Part::ApplyValues | Part::ApplyScan | Part::SendValues | Part::SendProgram;

// Snapshots run() has not taken yet add up their parts, the newest one's contents
// win except a program's values still to apply, and a restore (FollowPorts) drops
// the values a program change before it was to apply: after a restore the ports play.
TEST(SnapshotMailbox, PendingSnapshotsMergeAndARestoreDropsEarlierValues) {
    struct Case {
        const char* what;
        std::uint32_t first, second, expected;
        float values_of;  // the program whose values the merged snapshot carries
    };
    const Case cases[] = {
        {"program, then names", kProgram, Part::SendNames, kProgram | Part::SendNames, 3.0f},
        {"program, then restore", kProgram, Part::FollowPorts | Part::SendNames,
         Part::SendValues | Part::SendProgram | Part::FollowPorts | Part::SendNames, 7.0f},
        {"restore, then program", Part::FollowPorts | Part::SendNames, kProgram,
         Part::FollowPorts | Part::SendNames | kProgram, 7.0f},
    };
    for (const Case& c : cases) {
        SnapshotMailbox box;
        ASSERT_TRUE(box.publish(snapshot(c.first, 3))) << c.what;
        ASSERT_TRUE(box.publish(snapshot(c.second, 7))) << c.what;
        EngineSnapshot out;
        ASSERT_TRUE(box.take(out)) << c.what;
        EXPECT_EQ(out.parts, c.expected) << c.what;
        EXPECT_EQ(out.program, 7) << c.what;
        EXPECT_EQ(out.values[2], c.values_of) << c.what;
        EXPECT_FALSE(box.take(out)) << c.what << ": taken twice";
    }
}

}  // namespace
}  // namespace tsv::lv2
