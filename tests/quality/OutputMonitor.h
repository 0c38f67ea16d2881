#pragma once
// Watches a long render: every output sample must be finite and within ±limit. Keeps
// the first offending sample, so that a failure names where it happened.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tsv::test {

class OutputMonitor {
public:
    explicit OutputMonitor(float limit = 2.0f) : limit_(limit) {}

    // Checks count samples of one channel, the first at frame `frame` of the render.
    void check(const float* samples, std::size_t count, std::uint64_t frame, int channel);

    bool clean() const { return faults_ == 0; }
    std::uint64_t samples_checked() const { return checked_; }
    // The largest magnitude seen among the finite samples.
    float peak() const { return peak_; }
    // "clean", or how many samples were bad and the first of them.
    std::string report() const;

private:
    float limit_;
    std::uint64_t checked_ = 0;
    std::uint64_t faults_ = 0;
    float peak_ = 0.0f;
    float first_value_ = 0.0f;
    std::uint64_t first_frame_ = 0;
    int first_channel_ = 0;
};

}  // namespace tsv::test
