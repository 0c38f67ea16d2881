#pragma once
// What the audio thread may do with the component: render, the transport, the parameter
// store, and the reads between two renders that the notifications need. ComponentBridge
// is the one implementation; run() (AudioCycle) is given only this interface, so the
// operations of the worker and the state thread (bitmaps, banks, programs) cannot be
// called from it.
#include <cstdint>

#include "lv2/PortIndex.h"
#include "platform/au/ComponentHost.h"
#include "plugin/PlayingValues.h"

namespace vx { class EffectTessivar; }

namespace tsv::lv2 {

class RenderSide : public plugin::ParameterStore {
public:
    // Audio thread: the most frames one render() may carry.
    virtual std::uint32_t max_block() const = 0;
    // Audio thread: renders frames <= max_block(); a null input is silence. False when the
    // component refused (the outputs are then zero).
    virtual bool render(const float* in_l, const float* in_r, float* out_l, float* out_r,
                        std::uint32_t frames) = 0;
    // Audio thread: what the host callbacks answer during the next renders.
    virtual void set_transport(const au::ComponentHost::Transport& transport) = 0;
    // Audio thread: a parameter of the component's store, as the next render takes it.
    virtual float parameter(std::uint32_t index) const = 0;
    // Audio thread: the values the effect renders with, each held in its range as the
    // effect holds it (not-a-number as the lowest value).
    virtual void running_values(float (&values)[kParameterCount]) const = 0;
    // Audio thread (activate): from rest.
    virtual void reset() = 0;
    // Audio thread: whether the effect measures its wet peaks (while a UI listens).
    virtual void set_metering(bool on) = 0;
    // Audio thread: the wet peaks since the last call, which start again from 0.
    virtual void take_wet_peaks(float (&peaks)[2]) = 0;
    // Audio thread: the effect between two renders, for the filter picture; null when
    // the component did not open.
    virtual const vx::EffectTessivar* effect() const = 0;

protected:
    ~RenderSide() = default;
};

}  // namespace tsv::lv2
