/*
 * Checks the objects a bank is made of: PresetManager owns the banks, a bank owns its presets, and
 * a preset maps each parameter id to a set of attributes. The manager's current_preset is a plain
 * pointer into that tree, so it must not outlast the preset it points to. Apart from the test of
 * instance(), the tests use managers of their own and leave the shared one alone.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <thread>

#include "TimeText.h"
#include "presets/GenericPreset.h"
#include "presets/GenericPresetBank.h"
#include "presets/ModificationTime.h"
#include "presets/PresetManager.h"

namespace {

using vx::GenericPreset;
using vx::GenericPresetBank;
using vx::PresetManager;

// Formats a time independently of ModificationTime, giving the test something to compare with.
std::string local_time_text(std::time_t t) {
    std::tm parts{};
    localtime_r(&t, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%b-%d %H:%M:%S", &parts);
    return buffer;
}

TEST(ModificationTime, IsTheLocalTimeInTheSimpleDateForm) {
    std::time_t before = std::time(nullptr);
    std::string text = vx::ModificationTime::now();
    std::time_t after = std::time(nullptr);

    EXPECT_TRUE(tsv::test::is_time_text(text)) << text;
    // The clock may pass to the next second during the call, so the text may match either side of
    // it.
    EXPECT_TRUE(text == local_time_text(before) || text == local_time_text(after)) << text;
}

TEST(PresetManager, StartsWithOneEmptyDefaultBank) {
    PresetManager manager;
    ASSERT_EQ(manager.banks.size(), 1u);
    EXPECT_EQ(manager.banks[0]->name, "Default");
    EXPECT_EQ(manager.banks[0]->author, "-");
    EXPECT_TRUE(manager.banks[0]->presets.empty());
    EXPECT_TRUE(tsv::test::is_time_text(manager.banks[0]->modified));
    EXPECT_EQ(manager.current_bank, 0);
    EXPECT_EQ(manager.current_preset, nullptr);
}

TEST(PresetManager, ClearDropsEveryBankAndKeepsTheCurrentBankIndex) {
    PresetManager manager;
    manager.banks.push_back(std::make_unique<GenericPresetBank>());
    manager.banks[1]->presets.push_back(std::make_unique<GenericPreset>("Tessivar", "1.5", "A"));
    // Points into a preset that clear() is about to destroy, so clear() has to reset it.
    manager.current_preset = manager.banks[1]->presets[0].get();
    manager.current_bank = 1;

    manager.clear();

    EXPECT_TRUE(manager.banks.empty());
    // Index 1 stays although no bank is left; whoever refills the manager must see that the index
    // fits.
    EXPECT_EQ(manager.current_bank, 1);
    EXPECT_EQ(manager.current_preset, nullptr);
}

TEST(PresetManager, InstanceIsOneObjectForEveryThread) {
    PresetManager* seen[4] = {};
    std::thread threads[4];
    // Each thread writes an element of its own, and join() makes the writes visible before they
    // are read.
    for (int i = 0; i < 4; ++i) threads[i] = std::thread([&, i] { seen[i] = &PresetManager::instance(); });
    for (auto& t : threads) t.join();
    for (auto* m : seen) EXPECT_EQ(m, &PresetManager::instance());
}

TEST(GenericPreset, NewPresetHasItsThreeTextsAndTheCurrentTime) {
    GenericPreset preset("Tessivar", "1.5", "Init");
    EXPECT_EQ(preset.plugin, "Tessivar");
    EXPECT_EQ(preset.plugin_version, "1.5");
    EXPECT_EQ(preset.name, "Init");
    EXPECT_EQ(preset.group, "");
    EXPECT_EQ(preset.sub_group, "");
    EXPECT_EQ(preset.author, "");
    EXPECT_EQ(preset.tuning_map, "");
    EXPECT_TRUE(preset.params.empty());
    EXPECT_TRUE(tsv::test::is_time_text(preset.modified));
}

TEST(GenericPreset, SetModifiedStoresAGivenTextAsItIsAndNullAsNow) {
    GenericPreset preset("P", "1", "N");
    // An empty text is stored as empty; the null pointer alone asks for the current time.
    preset.set_modified("");
    EXPECT_EQ(preset.modified, "");
    preset.set_modified("not a date");
    EXPECT_EQ(preset.modified, "not a date");
    preset.set_modified(nullptr);
    EXPECT_TRUE(tsv::test::is_time_text(preset.modified));

    GenericPresetBank bank;
    bank.set_modified("");
    EXPECT_EQ(bank.modified, "");
    bank.set_modified(std::string("x"));
    EXPECT_EQ(bank.modified, "x");
}

TEST(GenericPreset, ParameterEntriesAreInByteOrder) {
    GenericPreset preset("P", "1", "N");
    for (const char* id : {"Bmp Lp Start L", "Bitmap L", "Attack L", "a", "Bitmap", "\xC3\xA9t\xC3\xA9"})
        preset.params[id]["value"] = "0";
    std::vector<std::string> order;
    for (const auto& [id, attributes] : preset.params) order.push_back(id);
    // Bytes are compared as unsigned: capitals come before "a", a prefix such as "Bitmap" before
    // "Bitmap L", and the bytes from 0x80 up after ASCII.
    EXPECT_EQ(order, (std::vector<std::string>{"Attack L", "Bitmap", "Bitmap L", "Bmp Lp Start L", "a",
                                               "\xC3\xA9t\xC3\xA9"}));
}

TEST(GenericPreset, LookupsAnswerMissingEntriesWithoutAddingThem) {
    GenericPreset preset("P", "1", "N");
    preset.params["Bitmap L"]["base64"] = "abc";
    EXPECT_EQ(preset.attribute_or_empty("Bitmap L", "base64"), "abc");
    EXPECT_EQ(preset.find_attribute("Bitmap L", "value"), nullptr);
    // The addresses are compared because the result is a reference: for a missing entry it refers
    // to the preset's own empty_value and stays valid as long as the preset.
    EXPECT_EQ(&preset.attribute_or_empty("Bitmap R", "base64"), &preset.empty_value);
    EXPECT_EQ(preset.params.size(), 1u);
    EXPECT_EQ(preset.params["Bitmap L"].size(), 1u);
}

}  // namespace
