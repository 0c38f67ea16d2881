#pragma once
// A preallocated buffer through which the worker hands one channel's PNG encoding
// to run() without copying it through the worker response ring.
//
//   worker:  begin_write() ... write bytes ... publish(size)     (or abandon())
//   run():   if (auto* bytes = begin_read(size)) { copy; end_read(); }
//
// The worker may replace a published encoding that run() has not taken yet;
// run() never waits.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace tsv::lv2 {

class PngMailbox {
public:
    explicit PngMailbox(std::size_t capacity);

    std::size_t capacity() const { return capacity_; }

    // Worker side. begin_write() waits (briefly) while run() copies; it returns the
    // buffer to fill, or null if run() held it for too long.
    unsigned char* begin_write();
    void publish(std::size_t size);
    void abandon();

    // Audio side: non-blocking. Null when nothing is ready.
    const unsigned char* begin_read(std::size_t& size);
    void end_read();
    // Gives a taken encoding back, to be read again later.
    void cancel_read();
    // Drops a ready encoding without reading it.
    void discard();

private:
    enum State : std::uint32_t { Empty, Writing, Ready, Reading };

    std::size_t capacity_;
    std::unique_ptr<unsigned char[]> bytes_;
    std::size_t size_ = 0;
    std::atomic<std::uint32_t> state_{Empty};
};

}  // namespace tsv::lv2
