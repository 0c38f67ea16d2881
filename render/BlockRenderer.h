#pragma once
// One opened effect that renders stereo blocks the way a host drives it: block
// after block, each at most EffectSetup::max_block frames.
#include <memory>

#include "render/EffectSetup.h"

namespace tsv::render {

class BlockRenderer {
public:
    virtual ~BlockRenderer() = default;

    // inputs[0], inputs[1]: left and right input; outputs likewise; `frames` each.
    virtual void render(const float* const* inputs, float* const* outputs, int frames) = 0;

    // Opens the effect the way the tool renders with it, applies the setup and
    // returns it ready for the first block. Setup errors (an unknown parameter, a
    // bank or bitmap that cannot be loaded) throw std::runtime_error.
    static std::unique_ptr<BlockRenderer> open(const EffectSetup& setup);

protected:
    BlockRenderer() = default;
};

}  // namespace tsv::render
