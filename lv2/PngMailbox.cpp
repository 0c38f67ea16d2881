#include "lv2/PngMailbox.h"

#include <chrono>
#include <thread>

namespace tsv::lv2 {

PngMailbox::PngMailbox(std::size_t capacity)
    : capacity_(capacity), bytes_(std::make_unique<unsigned char[]>(capacity)) {}

unsigned char* PngMailbox::begin_write() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        std::uint32_t expected = state_.load(std::memory_order_acquire);
        if (expected == Empty || expected == Ready) {
            if (state_.compare_exchange_weak(expected, Writing, std::memory_order_acq_rel)) return bytes_.get();
            continue;
        }
        if (std::chrono::steady_clock::now() > deadline) return nullptr;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void PngMailbox::publish(std::size_t size) {
    size_ = size;
    state_.store(Ready, std::memory_order_release);
}

void PngMailbox::abandon() { state_.store(Empty, std::memory_order_release); }

const unsigned char* PngMailbox::begin_read(std::size_t& size) {
    std::uint32_t expected = Ready;
    if (!state_.compare_exchange_strong(expected, Reading, std::memory_order_acq_rel)) return nullptr;
    size = size_;
    return bytes_.get();
}

void PngMailbox::end_read() { state_.store(Empty, std::memory_order_release); }

void PngMailbox::cancel_read() { state_.store(Ready, std::memory_order_release); }

void PngMailbox::discard() {
    std::uint32_t expected = Ready;
    state_.compare_exchange_strong(expected, Empty, std::memory_order_acq_rel);
}

}  // namespace tsv::lv2
