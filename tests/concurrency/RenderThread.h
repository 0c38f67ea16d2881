#pragma once
// The host's audio thread: renders blocks through a render function, one after the
// other, until stopped, and checks that every output sample is finite and within the
// ±2 clip. The function receives input and output pointers for both channels.
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace tsv::test {

class RenderThread {
public:
    using Render = std::function<bool(const float* const* inputs, float* const* outputs, std::uint32_t frames)>;

    RenderThread(Render render, std::uint32_t block);
    ~RenderThread();
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

    // Returns once the first block has been rendered, so that what follows overlaps.
    void start();
    void stop();

    std::uint64_t blocks() const { return blocks_.load(); }
    // Blocks whose render call failed or whose output left the ±2 range or was not finite.
    std::uint64_t bad_blocks() const { return bad_blocks_.load(); }

private:
    void run();

    Render render_;
    std::uint32_t block_;
    std::vector<float> in_[2], out_[2];
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> blocks_{0};
    std::atomic<std::uint64_t> bad_blocks_{0};
    std::thread thread_;
};

}  // namespace tsv::test
