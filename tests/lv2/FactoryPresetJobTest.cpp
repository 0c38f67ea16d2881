// The worker's part of a factory preset request: what it refuses before it changes
// anything (a bank that is missing, not a regular file, not a bank, too short, or with a
// bitmap that does not load), and what a load changes on the effect: the live slot's
// values and bitmaps only.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/EffectTessivar.h"
#include "engine/PresetExchange.h"
#include "lv2/FactoryPresetJob.h"
#include "platform/bundle/BundleRegistry.h"
#include "tests/support/ScratchFolder.h"

namespace tsv::lv2 {
namespace {

namespace fs = std::filesystem;

std::string bundle_bank() {
    std::ifstream file(std::string(TSV_LV2_BUNDLE_DIR) + "/factory.xml", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// An effect as the plug-in opens it: the bundle registered for the default images.
std::unique_ptr<vx::EffectTessivar> effect() {
    REGISTER_BUNDLE(TSV_LV2_BUNDLE_DIR);
    auto fx = std::make_unique<vx::EffectTessivar>();
    fx->set_sample_rate(48000);
    fx->init(2);
    return fx;
}

using Folder = tsv::test::ScratchFolder;

TEST(FactoryPresetJob, RefusesWhatItCannotLoadWholeWithAReason) {
    const std::string bank = bundle_bank();
    ASSERT_GT(bank.size(), 1000u) << "the bundle has no factory bank";
    // The first preset's left bitmap made unreadable (valid base64, no PNG).
    std::string bad_bitmap = bank;
    const std::string key = "id=\"Bitmap L\" base64=\"";
    const std::size_t at = bad_bitmap.find(key);
    ASSERT_NE(at, std::string::npos);
    bad_bitmap.replace(at + key.size(), 8, "QUJDREVG");

    struct Case {
        const char* what;
        void (*prepare)(const Folder&, const std::string& bank, const std::string& bad);
        int index;
        const char* says;
    };
    const Case cases[] = {
        {"no bank", [](const Folder&, const std::string&, const std::string&) {}, 0, "factory bank"},
        {"a FIFO", [](const Folder& f, const std::string&, const std::string&) {
             mkfifo(f.file("factory.xml").c_str(), 0600);
         }, 0, "FIFO"},
        {"a folder", [](const Folder& f, const std::string&, const std::string&) {
             fs::create_directory(f.file("factory.xml"));
         }, 0, "folder"},
        {"not a bank", [](const Folder& f, const std::string&, const std::string&) { f.write("factory.xml", "<nothing"); },
         0, "not a preset bank"},
        {"past the last preset", [](const Folder& f, const std::string& b, const std::string&) { f.write("factory.xml", b); },
         16, "holds 16 presets"},
        {"a bitmap that does not load", [](const Folder& f, const std::string&, const std::string& bad) {
             f.write("factory.xml", bad);
         }, 0, "not a readable image"},
    };
    for (const Case& c : cases) {
        Folder folder;
        c.prepare(folder, bank, bad_bitmap);
        FactoryPresetJob job;
        const Outcome outcome = job.read(folder.root().string(), c.index);
        EXPECT_FALSE(outcome.ok) << c.what;
        EXPECT_NE(outcome.message.find(c.says), std::string::npos) << c.what << ": " << outcome.message;
        float values[kParameterCount];
        EXPECT_FALSE(job.apply(*effect(), values).ok) << c.what << ": applied what was not read";
    }
}

TEST(FactoryPresetJob, ALoadChangesTheLiveSlotsSoundOnly) {
    // Preset 5 ("Tape Drive") has bitmaps of its own, not the default program's #0.
    constexpr int kPreset = 5;
    Folder folder;
    folder.write("factory.xml", bundle_bank());
    const auto owned = effect();
    vx::EffectTessivar& fx = *owned;
    for (int slot = 1; slot < vx::EffectTessivar::program_count; ++slot) {
        fx.program(slot).set_name(("Mine " + std::to_string(slot)).c_str());
        fx.program(slot).values[2] = 0.1f * slot;
    }
    const std::string left_before = fx.program(0).get_b64BitmapString(true);
    float playing_before[kParameterCount];
    for (int p = 0; p < static_cast<int>(kParameterCount); ++p) playing_before[p] = fx.get_parameter(p);

    FactoryPresetJob job;
    ASSERT_TRUE(job.read(folder.root().string(), kPreset).ok);
    float values[kParameterCount];
    const Outcome outcome = job.apply(fx, values);
    ASSERT_TRUE(outcome.ok) << outcome.message;
    EXPECT_NE(outcome.message.find("factory preset " + std::to_string(kPreset)), std::string::npos) << outcome.message;

    // The preset of the same bank imported the way a bank is: the sound to expect.
    const auto owned_reference = effect();
    vx::EffectTessivar& reference = *owned_reference;
    vx::PresetExchange(reference).import_from_text(bundle_bank());
    for (int p = 0; p < static_cast<int>(kParameterCount); ++p) {
        EXPECT_EQ(values[p], float(reference.program(kPreset).values[p])) << p;
        // The values are handed to the audio thread: the job never writes the
        // parameters the effect plays with.
        EXPECT_EQ(fx.get_parameter(p), playing_before[p]) << p;
    }
    for (bool left : {true, false})
        EXPECT_EQ(fx.program(0).get_b64BitmapString(left), reference.program(kPreset).get_b64BitmapString(left));
    EXPECT_NE(fx.program(0).get_b64BitmapString(true), left_before);
    EXPECT_STREQ(fx.program(0).name, "Default");
    for (int slot = 1; slot < vx::EffectTessivar::program_count; ++slot) {
        EXPECT_EQ(std::string(fx.program(slot).name), "Mine " + std::to_string(slot));
        EXPECT_FLOAT_EQ(fx.program(slot).values[2], 0.1f * slot);
    }
}

// An effect on which a block renders while the worker reads a preset into the live
// slot: when the last parameter's name is asked for (the values before it are read by
// then), every value that plays is written into the live slot again, as each render's
// copy of the values into the effect does.
class RenderedMeanwhile final : public vx::EffectTessivar {
public:
    void get_parameter_name(int index, char* buffer, unsigned long size) override {
        if (index == static_cast<int>(kParameterCount) - 1)
            for (int p = 0; p < static_cast<int>(kParameterCount); ++p) set_parameter(p, get_parameter(p));
        vx::EffectTessivar::get_parameter_name(index, buffer, size);
    }
};

TEST(FactoryPresetJob, ALoadHandsOverThePresetWhenABlockRendersMeanwhile) {
    Folder folder;
    folder.write("factory.xml", bundle_bank());
    REGISTER_BUNDLE(TSV_LV2_BUNDLE_DIR);
    RenderedMeanwhile fx;
    fx.set_sample_rate(48000);
    fx.init(2);
    const auto owned_reference = effect();
    vx::PresetExchange(*owned_reference).import_from_text(bundle_bank());
    const vx::EffectTessivar::Program& preset = owned_reference->program(3);
    ASSERT_NE(float(preset.values[2]), fx.get_parameter(2)) << "the preset must change Delay L";

    FactoryPresetJob job;
    ASSERT_TRUE(job.read(folder.root().string(), 3).ok);
    float values[kParameterCount];
    const Outcome outcome = job.apply(fx, values);
    ASSERT_TRUE(outcome.ok) << outcome.message;
    for (int p = 0; p < static_cast<int>(kParameterCount); ++p)
        EXPECT_EQ(values[p], float(preset.values[p])) << p << ": the values that played were handed over";
}

}  // namespace
}  // namespace tsv::lv2
