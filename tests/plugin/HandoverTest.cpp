#include <gtest/gtest.h>

#include "plugin/Handover.h"

namespace tsv::plugin {
namespace {

struct Pair {
    int a = 0;
    int b = 0;
};

// A value the reader has not taken yet is replaced by the next: the reader gets the
// newest one, once; a value given back with cancel_read() is read again.
TEST(Handover, TheReaderTakesTheNewestValueOnce) {
    Handover<Pair> handover;
    Pair out;
    EXPECT_FALSE(handover.take(out));
    ASSERT_TRUE(handover.publish(Pair{1, 1}));
    ASSERT_TRUE(handover.publish(Pair{2, 2}));
    ASSERT_TRUE(handover.take(out));
    EXPECT_EQ(out.a, 2);
    EXPECT_EQ(out.b, 2);
    EXPECT_FALSE(handover.take(out)) << "taken twice";

    Pair* slot = handover.begin_write();
    ASSERT_NE(slot, nullptr);
    slot->a = 3;
    handover.publish();
    const Pair* read = handover.begin_read();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->a, 3);
    handover.cancel_read();
    ASSERT_TRUE(handover.take(out));
    EXPECT_EQ(out.a, 3);

    ASSERT_NE(handover.begin_write(), nullptr);
    handover.abandon();
    EXPECT_FALSE(handover.take(out)) << "an abandoned write was handed over";
}

}  // namespace
}  // namespace tsv::plugin
