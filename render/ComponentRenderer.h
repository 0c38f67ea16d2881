#pragma once
// Renders through the plug-in component, as an audio host does: the component is
// opened through its entry function, given its stream formats, host callbacks
// (beat and tempo, musical time) and parameters, and every block goes through its
// render call and kernel. The bitmaps are loaded through the component's
// properties; the preset bank and a program are applied the way the editor does
// it, through the effect object the component hands out (so that a failure says
// why), after which the effect's values are published to the component's parameters.
#include <string>
#include <vector>

#include "platform/au/ComponentHost.h"
#include "render/BlockRenderer.h"
#include "render/EffectSetup.h"
#include "render/HostTransport.h"

namespace vx {
class EffectTessivar;
}

namespace tsv::render {

class ComponentRenderer : public BlockRenderer {
public:
    explicit ComponentRenderer(const EffectSetup& setup);
    ~ComponentRenderer() override;

    void render(const float* const* inputs, float* const* outputs, int frames) override;

private:
    void check(au::OSStatus status, const std::string& what) const;
    vx::EffectTessivar& effect();
    void load_bank(const std::string& path);
    void load_bitmap(const std::string& path, int channel);
    void publish_effect_values();

    au::ComponentHost host_;
    HostTransport transport_;
};

}  // namespace tsv::render
