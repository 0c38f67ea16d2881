#pragma once
// The parameter changes of one process() call, from the host's parameter queues, in
// the order of their sample offsets, so that the block can be rendered in pieces with
// each change at its own frame. Fixed capacity, no allocation: audio thread only.
#include <cstddef>
#include <cstdint>

#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace tsv::vst3 {

struct ChangePoint {
    std::int32_t offset = 0;
    Steinberg::Vst::ParamID id = 0;
    double normalized = 0.0;
};

class ChangePoints {
public:
    // Points beyond this in one call are dropped, but for a queue's last value, which
    // then replaces the queue's latest point kept.
    static constexpr std::size_t kCapacity = 2048;

    // Reads every queue; offsets are held in [0, frames - 1] (a host's stray offset
    // takes effect at the block's edge). Points of one parameter at one offset keep
    // only the last.
    void collect(Steinberg::Vst::IParameterChanges* changes, std::int32_t frames);

    std::size_t size() const { return size_; }
    const ChangePoint& operator[](std::size_t i) const { return points_[i]; }

private:
    void add(const ChangePoint& point);

    ChangePoint points_[kCapacity];
    std::size_t size_ = 0;
};

}  // namespace tsv::vst3
