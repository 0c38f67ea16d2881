#include "lv2/PngMailbox.h"

namespace tsv::lv2 {

// Instantiation: the buffer is allocated here, once.
PngMailbox::PngMailbox(std::size_t capacity)
    : capacity_(capacity), encoding_(Encoding{std::make_unique<unsigned char[]>(capacity), 0}) {}

// Worker thread.
unsigned char* PngMailbox::begin_write() {
    writing_ = encoding_.begin_write();
    return writing_ ? writing_->bytes.get() : nullptr;
}

// Worker thread. Called only after a non-null begin_write(), which holds the encoding.
void PngMailbox::publish(std::size_t size) {
    writing_->size = size;
    writing_ = nullptr;
    encoding_.publish();
}

// Worker thread.
void PngMailbox::abandon() {
    writing_ = nullptr;
    encoding_.abandon();
}

// Audio thread.
const unsigned char* PngMailbox::begin_read(std::size_t& size) {
    const Encoding* encoding = encoding_.begin_read();
    if (!encoding) return nullptr;
    size = encoding->size;
    return encoding->bytes.get();
}

// Audio thread.
void PngMailbox::end_read() { encoding_.end_read(); }

// Audio thread.
void PngMailbox::cancel_read() { encoding_.cancel_read(); }

// Audio thread.
void PngMailbox::discard() { encoding_.discard(); }

}  // namespace tsv::lv2
