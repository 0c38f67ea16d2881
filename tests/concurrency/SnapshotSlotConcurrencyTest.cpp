// The hand-over of a published value between threads that may wait and the one that
// must not: a replaced value is freed only once no reading can hold it, and a reader
// sees whole values only.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "bitmap/SnapshotSlot.h"

namespace {

using vxfx::SnapshotSlot;

// A value that knows whether it has been freed, and whose two halves must agree.
struct Value {
    explicit Value(int n, std::atomic<int>* freed_count = nullptr) : a(n), b(n), freed(freed_count) {}
    ~Value() {
        a = b = -1;
        if (freed) freed->fetch_add(1);
    }
    int a;
    int b;
    std::atomic<int>* freed;
};

TEST(SnapshotSlotConcurrency, PublishWaitsForTheReadingThatHoldsTheOldValue) {
    std::atomic<int> freed{0};
    SnapshotSlot<Value> slot(std::make_unique<Value>(1, &freed));
    std::atomic<bool> reading{false};
    std::atomic<bool> release{false};
    std::atomic<int> seen{0};

    std::thread reader([&] {
        const SnapshotSlot<Value>::Reading r(slot);
        reading = true;
        while (!release.load()) std::this_thread::yield();
        seen = r->a == r->b ? r->a : -2;   // still the whole old value
    });
    while (!reading.load()) std::this_thread::yield();

    std::atomic<bool> published{false};
    std::unique_ptr<Value> old;
    std::thread writer([&] {
        old = slot.publish(std::make_unique<Value>(2, &freed));
        published = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(published.load());   // the reading still holds value 1
    release = true;
    reader.join();
    writer.join();
    EXPECT_EQ(seen.load(), 1);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->a, 1);
    EXPECT_EQ(freed.load(), 0);       // handed back to the writer, not freed behind its back
    old.reset();
    EXPECT_EQ(freed.load(), 1);
    // A reading that starts later finds the new value.
    EXPECT_EQ(SnapshotSlot<Value>::Reading(slot)->a, 2);
}

TEST(SnapshotSlotConcurrency, AReaderNeverSeesAFreedOrTornValue) {
    SnapshotSlot<Value> slot(std::make_unique<Value>(0));
    std::atomic<bool> stop{false};
    std::atomic<long> readings{0};
    std::atomic<long> bad{0};
    std::thread reader([&] {
        int last = 0;
        while (!stop.load()) {
            const SnapshotSlot<Value>::Reading r(slot);
            if (r->a != r->b || r->a < last) ++bad;
            last = r->a;
            ++readings;
        }
    });
    for (int n = 1; n <= 2000; ++n) slot.publish(std::make_unique<Value>(n)).reset();
    while (readings.load() < 1000) std::this_thread::yield();
    stop = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(slot.latest().a, 2000);
}

}  // namespace
