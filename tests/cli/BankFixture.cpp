/*
 * Builds an effect in memory, edits one of its programs and lets the effect write the file itself.
 */
#include "tests/cli/BankFixture.h"

#include "engine/EffectTessivar.h"
#include "platform/bundle/BundleRegistry.h"

namespace tsv::test {

void BankFixture::write(const std::string& path) {
    REGISTER_BUNDLE(TSV_RESOURCE_SOURCE_DIR);  // the default images
    vx::EffectTessivar effect;
    effect.set_sample_rate(8000);
    effect.init(2);
    // Must stay a reference, so that the edits reach the exported program.
    auto& slot = effect.program(3);
    slot.set_name("Short");
    slot.values[2] = 0.125f;   // Delay L
    slot.values[3] = 0.2f;     // Delay R
    slot.values[45] = 1.0f;    // Mix
    slot.set_b64BitmapString(true, "#2");
    effect.export_to_xml(path, true);
}

}  // namespace tsv::test
