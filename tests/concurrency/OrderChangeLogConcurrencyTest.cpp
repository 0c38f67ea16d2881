// The order-change record under threads: audio threads of several instances record
// while two threads drain, and every order arrives exactly once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "dsp/OrderChangeLog.h"

namespace {

using usp::OrderChangeLog;

// Several recording threads (audio threads of several instances) and two draining
// ones: every value arrives exactly once, and each producer's values in its order.
TEST(OrderChangeLogConcurrency, RecordersAndDrainersLoseNothing)
{
    OrderChangeLog log;
    constexpr int kProducers = 3;
    constexpr long kPerProducer = 20000;
    std::atomic<int> producing{kProducers};
    std::vector<std::vector<long>> seen(2);
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([&log, &producing, p] {
            for (long i = 0; i < kPerProducer; ++i) {
                log.record(p * kPerProducer + i);
                if (i % 64 == 0) std::this_thread::yield();   // lets the drainers keep up
            }
            producing.fetch_sub(1);
        });
    }
    std::atomic<std::uint64_t> dropped{0};
    for (int c = 0; c < 2; ++c) {
        threads.emplace_back([&, c] {
            for (;;) {
                const bool last = producing.load() == 0;
                for (long v = 0; log.take(v);) seen[c].push_back(v);
                dropped += log.take_dropped();
                if (last) break;
            }
        });
    }
    for (auto& t : threads) t.join();

    std::vector<int> count(kProducers * kPerProducer, 0);
    for (int c = 0; c < 2; ++c) {
        std::vector<long> last(kProducers, -1);
        for (long v : seen[c]) {
            ASSERT_GE(v, 0);
            ASSERT_LT(v, kProducers * kPerProducer);
            ++count[static_cast<std::size_t>(v)];
            const auto p = static_cast<std::size_t>(v / kPerProducer);
            EXPECT_GT(v, last[p]);  // one consumer sees a producer's values in order
            last[p] = v;
        }
    }
    std::uint64_t arrived = 0;
    for (int n : count) {
        ASSERT_LE(n, 1);
        arrived += static_cast<std::uint64_t>(n);
    }
    // A full ring counts what it drops; together nothing is missing.
    EXPECT_EQ(arrived + dropped.load(), static_cast<std::uint64_t>(kProducers * kPerProducer));
    EXPECT_GT(arrived, 0u);
}

}  // namespace
