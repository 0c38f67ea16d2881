#pragma once
// The process-wide record of the lattice filters' order changes. A lattice records
// each change where it happens, often on the audio thread, and a thread that may wait
// writes the lines later ("UnitWarpedLattice::SetOrder(n)", n as requested): the LV2
// worker into the host's log, the command-line tool between blocks, a test host when
// it likes.
//
//   usp::OrderChangeLog::instance().record(15);      // any thread; never waits
//   usp::OrderChangeLog::instance().drain([](std::string_view line) {
//       std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
//   });                                              // a thread that may wait
//
// Threads: record, take and drain may run on any number of threads at once. They
// never lock, allocate or call the system: each slot of the fixed ring carries a
// sequence number, and a producer or consumer claims a slot by one compare-and-swap
// of the shared position (a bounded multi-producer, multi-consumer queue). A full
// ring does not wait: the order is counted as dropped, and the next drain says how
// many lines were lost.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace usp {

class OrderChangeLog {
public:
    static constexpr std::size_t kCapacity = 256;   // a power of two
    // Room for the longest line, "UnitWarpedLattice::SetOrder(-9223372036854775808)".
    static constexpr std::size_t kLineCapacity = 64;

private:
    // A slot is free for the producer at position p when its sequence is p, and
    // holds that producer's value for the consumer when it is p + 1.
    struct Slot {
        constexpr explicit Slot(std::size_t first) noexcept : sequence(first) {}
        std::atomic<std::size_t> sequence;
        long value = 0;
    };
    static_assert((kCapacity & (kCapacity - 1)) == 0, "the ring's length is a power of two");

    template <std::size_t... I>
    static constexpr std::array<Slot, kCapacity> make_slots(std::index_sequence<I...>) noexcept
    {
        return {Slot(I)...};
    }

public:
    // The one log of the process. Constant-initialised: the first use costs nothing
    // either, on whichever thread it happens.
    static OrderChangeLog& instance() noexcept;

    constexpr OrderChangeLog() noexcept : slots_(make_slots(std::make_index_sequence<kCapacity>())) {}
    OrderChangeLog(const OrderChangeLog&) = delete;
    OrderChangeLog& operator=(const OrderChangeLog&) = delete;

    // Records a requested order (as the caller asked, before clamping).
    void record(long requested) noexcept;
    // Takes the oldest recorded order; false when there is none.
    bool take(long& requested) noexcept;
    // Whether an order or a count of dropped orders waits to be written.
    bool pending() const noexcept;
    // Orders dropped on a full ring since the last call; resets the count.
    std::uint64_t take_dropped() noexcept;

    // The line of one order, without an end of line, into out; its length.
    static std::size_t format(long requested, char (&out)[kLineCapacity]) noexcept;

    // Hands every waiting line, oldest first, to sink(std::string_view) (without an
    // end of line), then a line that counts dropped orders if there were any.
    // Returns the number of lines handed over.
    template <typename Sink>
    std::size_t drain(Sink&& sink);

private:
    std::array<Slot, kCapacity> slots_;
    alignas(64) std::atomic<std::size_t> enqueue_{0};
    alignas(64) std::atomic<std::size_t> dequeue_{0};
    std::atomic<std::uint64_t> dropped_{0};
};

template <typename Sink>
std::size_t OrderChangeLog::drain(Sink&& sink)
{
    std::size_t lines = 0;
    char line[kLineCapacity];
    for (long requested = 0; take(requested); ++lines)
        sink(std::string_view(line, format(requested, line)));
    if (const std::uint64_t lost = take_dropped(); lost > 0) {
        static constexpr char prefix[] = "UnitWarpedLattice: order changes not recorded (log full): ";
        char text[sizeof prefix + 24];
        std::size_t length = sizeof prefix - 1;
        for (std::size_t i = 0; i < length; ++i)
            text[i] = prefix[i];
        char digits[24];
        std::size_t n = 0;
        for (std::uint64_t v = lost; v > 0; v /= 10)
            digits[n++] = static_cast<char>('0' + v % 10);
        while (n > 0)
            text[length++] = digits[--n];
        sink(std::string_view(text, length));
        ++lines;
    }
    return lines;
}

}  // namespace usp
