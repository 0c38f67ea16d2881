#pragma once
// The host's tempo and transport from a VST3 process context, in the form of the
// component's host callbacks (beat and tempo, musical time), for a piece of the block
// that starts `offset` frames into it. Without a context, or without a valid tempo,
// the component gets what it gets from a host that tells nothing (120 BPM, 4/4, beat 0),
// as the LV2 plug-in gives it before the host sends a position.
#include <cstdint>

#include "platform/au/ComponentHost.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

namespace tsv::vst3 {

class ContextTransport {
public:
    static au::ComponentHost::Transport at(const Steinberg::Vst::ProcessContext* context, double sample_rate,
                                           std::int32_t offset);
};

}  // namespace tsv::vst3
