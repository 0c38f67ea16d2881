/*
 * Scans rendered blocks and accumulates the counts, the peak and the first fault over all calls,
 * so one monitor can judge a whole render.
 */
#include "tests/quality/OutputMonitor.h"

#include <cmath>
#include <sstream>

namespace tsv::test {

void OutputMonitor::check(const float* samples, std::size_t count, std::uint64_t frame, int channel) {
    for (std::size_t i = 0; i < count; ++i) {
        const float v = samples[i];
        const bool finite = std::isfinite(v);
        if (finite && std::fabs(v) > peak_) peak_ = std::fabs(v);
        // The limit itself passes: at 2, a sample of exactly 2 or -2 is fine.
        if (finite && std::fabs(v) <= limit_) continue;
        // First means first in call order, so channel 0 wins over an earlier frame of channel 1 in
        // the same block.
        if (faults_ == 0) {
            first_value_ = v;
            first_frame_ = frame + i;
            first_channel_ = channel;
        }
        ++faults_;
    }
    checked_ += count;
}

std::string OutputMonitor::report() const {
    if (faults_ == 0) return "clean";
    std::ostringstream text;
    text << faults_ << " of " << checked_ << " samples outside ±" << limit_ << " or not finite; the first is "
         << first_value_ << " at frame " << first_frame_ << " of channel " << first_channel_;
    return text.str();
}

}  // namespace tsv::test
