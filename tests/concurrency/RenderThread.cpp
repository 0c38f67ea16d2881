/*
 * Feeds two sine channels to the render function on a thread of its own and counts blocks in
 * atomics that other threads may read meanwhile.
 */
#include "tests/concurrency/RenderThread.h"

#include <cmath>
#include <utility>

namespace tsv::test {

RenderThread::RenderThread(Render render, std::uint32_t block) : render_(std::move(render)), block_(block) {
    for (auto& channel : in_) channel.assign(block, 0.0f);
    for (auto& channel : out_) channel.assign(block, 0.0f);
}

RenderThread::~RenderThread() { stop(); }

void RenderThread::start() {
    thread_ = std::thread([this] { run(); });
    while (blocks_.load() == 0 && bad_blocks_.load() == 0) std::this_thread::yield();
}

void RenderThread::stop() {
    stop_.store(true);
    // The destructor stops again after an explicit stop; the thread is then no longer joinable and
    // nothing happens.
    if (thread_.joinable()) thread_.join();
}

void RenderThread::run() {
    // Runs on across blocks, so the sines continue without a jump at block borders.
    std::uint64_t frame = 0;
    while (!stop_.load()) {
        for (std::uint32_t f = 0; f < block_; ++f, ++frame) {
            in_[0][f] = 0.5f * static_cast<float>(std::sin(0.0627 * static_cast<double>(frame)));
            in_[1][f] = 0.5f * static_cast<float>(std::sin(0.0941 * static_cast<double>(frame)));
        }
        const float* inputs[2] = {in_[0].data(), in_[1].data()};
        float* outputs[2] = {out_[0].data(), out_[1].data()};
        bool good = render_(inputs, outputs, block_);
        for (const auto& channel : out_)
            for (float v : channel) good = good && std::isfinite(v) && std::fabs(v) <= 2.0f;
        // Raised before blocks_, so whoever sees a bad block counted there finds it here too.
        if (!good) bad_blocks_.fetch_add(1);
        blocks_.fetch_add(1);
    }
}

}  // namespace tsv::test
