// The factory bank as the build wrote it: made from the table, each slot holding its
// program's values and its own two bitmaps.
#include <gtest/gtest.h>

#include <string>

#include "engine/EffectTessivar.h"
#include "engine/PresetExchange.h"
#include "factory/FactoryBank.h"
#include "factory/FactoryPrograms.h"
#include "platform/bundle/BundleRegistry.h"
#include "presets/BankFile.h"
#include "presets/PresetManager.h"

namespace tsv::factory {
namespace {

class FactoryBankTest : public ::testing::Test {
protected:
    void SetUp() override {
        REGISTER_BUNDLE(TSV_RESOURCE_SOURCE_DIR);  // the default images
        fx.set_sample_rate(44100);
        fx.init(2);
    }
    vx::EffectTessivar fx;
};

TEST_F(FactoryBankTest, TheBuiltBankIsTheTablesBankByteForByte) {
    // Not EXPECT_EQ: the texts are half a megabyte each.
    EXPECT_TRUE(vx::BankFile::read(TSV_FACTORY_BANK) == FactoryBank::text(TSV_RESOURCE_SOURCE_DIR))
        << "factory.xml is not what the table makes: rebuild";
}

TEST_F(FactoryBankTest, EverySlotHoldsItsProgramsValuesAndBitmaps) {
    vx::PresetManager manager;
    vx::PresetExchange(fx, manager).import_from_xml(TSV_FACTORY_BANK);
    vx::EffectTessivar source;  // loads each program's images on its own
    source.set_sample_rate(44100);
    source.init(2);
    const auto& programs = FactoryPrograms::all();
    ASSERT_EQ(programs.size(), 16u);
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const FactoryProgram& p = programs[i];
        SCOPED_TRACE(std::string(p.name));
        char name[64];
        fx.get_program_name(int(i), name, sizeof name);
        EXPECT_EQ(std::string(name), p.name);
        EXPECT_LE(p.name.size(), 23u);
        fx.set_program(int(i));
        for (const Setting& s : p.settings) {
            const int index = fx.get_parameter_index_for(std::string(s.parameter).c_str());
            ASSERT_GE(index, 0) << s.parameter;
            EXPECT_EQ(fx.get_parameter(index), s.value) << s.parameter;
        }
        for (int channel = 0; channel < 2; ++channel) {
            const std::string_view image = channel == 0 ? p.bitmap_left : p.bitmap_right;
            const std::string path = image[0] == '#' ? std::string(image)
                                                     : std::string(TSV_RESOURCE_SOURCE_DIR) + "/" + std::string(image);
            source.set_bitmap_path(path.c_str(), channel);
            EXPECT_EQ(fx.get_bitmap64(channel), source.get_bitmap64(channel)) << "channel " << channel;
        }
    }
}

}  // namespace
}  // namespace tsv::factory
