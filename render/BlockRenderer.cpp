/*
 * Ties the abstract interface to ComponentRenderer, whose constructor does the whole setup.
 */
#include "render/BlockRenderer.h"

#include "render/ComponentRenderer.h"

namespace tsv::render {

std::unique_ptr<BlockRenderer> BlockRenderer::open(const EffectSetup& setup) {
    return std::make_unique<ComponentRenderer>(setup);
}

}  // namespace tsv::render
