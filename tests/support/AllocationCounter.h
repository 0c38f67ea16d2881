#pragma once
// Counts heap allocations made through the global operator new (all forms) and
// malloc-family calls routed through it, while a scope is armed.
//
//   tsv::test::AllocationCounter counter;   // arms on construction
//   effect.process_audio(...);
//   EXPECT_EQ(counter.count(), 0u);
//
// Counting is process-wide (any thread), so arm it only around the code under test.
#include <cstddef>

namespace tsv::test {

class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Allocations seen since construction or the last reset().
    std::size_t count() const;
    void reset();

private:
    std::size_t start_;
};

}  // namespace tsv::test
