// The editor's parameter table is the engine's: same names, units and ranges.
#include <gtest/gtest.h>

#include "editor/ParameterTable.h"
#include "engine/EffectTessivar.h"
#include "platform/bundle/BundleRegistry.h"

namespace tsv::editor {
namespace {

TEST(ParameterTable, MatchesTheEnginesTable) {
    // The effect loads its default bitmaps while it initialises.
    REGISTER_BUNDLE(std::string(TSV_SOURCE_DIR) + "/resources");
    vx::EffectTessivar effect;
    effect.set_sample_rate(48000);
    effect.init(2);
    ASSERT_EQ(effect.get_number_of_indexed_parameters(), ParameterTable::kCount);
    for (int i = 0; i < ParameterTable::kCount; ++i) {
        const vx::ParameterInfo* info = effect.get_parameter_info(i);
        const ParameterTable::Entry* entry = ParameterTable::entry(i);
        ASSERT_NE(info, nullptr) << i;
        ASSERT_NE(entry, nullptr) << i;
        EXPECT_EQ(info->name, entry->name) << i;
        EXPECT_EQ(info->unit, entry->unit) << i;
        EXPECT_EQ(info->min, entry->min) << i;
        EXPECT_EQ(info->max, entry->max) << i;
    }
}

}  // namespace
}  // namespace tsv::editor
