#pragma once
// A preallocated buffer through which the worker hands one channel's PNG encoding
// to run() without copying it through the worker response ring (a Handover of the
// bytes, read in place).
//
//   worker:  begin_write() ... write bytes ... publish(size)     (or abandon())
//   run():   if (auto* bytes = begin_read(size)) { copy; end_read(); }
//
// The worker may replace a published encoding that run() has not taken yet;
// run() never waits.
#include <cstddef>
#include <memory>

#include "plugin/Handover.h"

namespace tsv::lv2 {

class PngMailbox {
public:
    // Instantiation: the buffer of capacity bytes is allocated here, once.
    explicit PngMailbox(std::size_t capacity);

    // Worker or state thread: the most bytes an encoding may have.
    std::size_t capacity() const { return capacity_; }

    // Worker: the buffer to fill, or null if run() held it for too long (waits briefly
    // while run() copies).
    unsigned char* begin_write();
    // Worker: the first size bytes of the buffer are the encoding to send.
    void publish(std::size_t size);
    // Worker: nothing to send after all.
    void abandon();

    // Audio thread: the encoding and its size, or null when nothing is ready.
    const unsigned char* begin_read(std::size_t& size);
    // Audio thread: the encoding was sent.
    void end_read();
    // Audio thread: gives a taken encoding back, to be read again later.
    void cancel_read();
    // Audio thread: drops a ready encoding without reading it.
    void discard();

private:
    struct Encoding {
        std::unique_ptr<unsigned char[]> bytes;
        std::size_t size = 0;
    };

    std::size_t capacity_;
    plugin::Handover<Encoding> encoding_;
    // The encoding begin_write() handed out (worker only).
    Encoding* writing_ = nullptr;
};

}  // namespace tsv::lv2
