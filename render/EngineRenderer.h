#pragma once
// Renders with the effect object itself, without the plug-in component around it:
// the sample rate is set before init, the setup is applied to the effect directly
// (bank, program, bitmaps, parameters), and every block gets the host's time
// record before it is processed. The effect then runs on its own; nothing
// rewrites its parameters between blocks, so the bitmap scan moves freely.
//
// The tool renders through the component (ComponentRenderer); this is the
// reference it is checked against.
#include <memory>

#include "engine/EffectTessivar.h"
#include "render/BlockRenderer.h"
#include "render/EffectSetup.h"
#include "render/HostTransport.h"

namespace tsv::render {

class EngineRenderer : public BlockRenderer {
public:
    explicit EngineRenderer(const EffectSetup& setup);

    void render(const float* const* inputs, float* const* outputs, int frames) override;

    vx::EffectTessivar& effect() { return *effect_; }

private:
    std::unique_ptr<vx::EffectTessivar> effect_;
    HostTransport transport_;
    double sample_rate_;
    double sample_time_ = 0.0;
};

}  // namespace tsv::render
