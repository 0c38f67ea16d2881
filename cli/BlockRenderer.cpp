/*
 * Makes ComponentRenderer the implementation that callers of BlockRenderer::open() receive and
 * own.
 */
#include "cli/BlockRenderer.h"

#include "cli/ComponentRenderer.h"

namespace tsv::cli {

std::unique_ptr<BlockRenderer> BlockRenderer::open(const EffectSetup& setup) {
    return std::make_unique<ComponentRenderer>(setup);
}

}  // namespace tsv::cli
