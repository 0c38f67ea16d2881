/*
 * Exercises the hand-over of PNG encodings from a writer to a reader through PngMailbox. A write
 * is begin_write(), filling the buffer, then publish() with the size; a read is begin_read(), then
 * end_read() to consume it or cancel_read() to leave it available. The first tests drive this
 * order on one thread, the last on two.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "lv2/PngMailbox.h"

namespace tsv::lv2 {
namespace {

// ASSERT_NE returns from the enclosing function on failure, so this helper has to return void.
void put(PngMailbox& box, unsigned char value, std::size_t size) {
    unsigned char* buffer = box.begin_write();
    ASSERT_NE(buffer, nullptr);
    std::memset(buffer, value, size);
    box.publish(size);
}

TEST(PngMailbox, ReaderTakesTheNewestEncodingOnce) {
    PngMailbox box(64);
    std::size_t size = 0;
    EXPECT_EQ(box.begin_read(size), nullptr);
    put(box, 1, 10);
    put(box, 2, 20);  // replaces the one run() has not taken yet
    const unsigned char* bytes = box.begin_read(size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 20u);
    EXPECT_EQ(bytes[19], 2);
    box.end_read();
    EXPECT_EQ(box.begin_read(size), nullptr);
}

TEST(PngMailbox, CancelledReadStaysAvailable) {
    PngMailbox box(16);
    put(box, 5, 16);
    std::size_t size = 0;
    ASSERT_NE(box.begin_read(size), nullptr);
    box.cancel_read();
    ASSERT_NE(box.begin_read(size), nullptr);
    EXPECT_EQ(size, 16u);
    box.end_read();
    put(box, 6, 4);
    // Discarding drops the published 4 bytes before any read, so the next begin_read() gives null.
    box.discard();
    EXPECT_EQ(box.begin_read(size), nullptr);
}

// A writer and a reader on two threads: the reader never sees a torn encoding.
TEST(PngMailbox, ReaderNeverSeesAPartlyWrittenEncoding) {
    constexpr std::size_t kSize = 4096;
    PngMailbox box(kSize);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (unsigned value = 0; !stop.load(); ++value) {
            unsigned char* buffer = box.begin_write();
            // A null buffer skips this round, yet value still advances.
            if (!buffer) continue;
            std::memset(buffer, static_cast<unsigned char>(value), kSize);
            box.publish(kSize);
        }
    });
    int reads = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (reads < 2000 && std::chrono::steady_clock::now() < deadline) {
        std::size_t size = 0;
        const unsigned char* bytes = box.begin_read(size);
        if (!bytes) continue;
        ++reads;
        ASSERT_EQ(size, kSize);
        // Each encoding repeats one byte, so a mix of fills 7 and 8 would differ from bytes[0]
        // somewhere.
        for (std::size_t k = 1; k < kSize; ++k) ASSERT_EQ(bytes[k], bytes[0]) << "torn at " << k;
        box.end_read();
    }
    // Must precede join(), since the writer loops until it sees stop.
    stop = true;
    writer.join();
    // On a loaded machine fewer reads fit in the time; every one of them was whole.
    EXPECT_GE(reads, 50);
}

}  // namespace
}  // namespace tsv::lv2
