/*
 * Checks the trip of an effect's 16 slots into a bank text or file and back again. An export turns
 * the slots into presets of the shared PresetManager and writes them as XML; an import reads such
 * a text, fills one slot per preset from slot 0 upwards and then applies slot 0 to the running
 * engine. The tests look at three places: the slots, the live parameters and bitmaps, and the
 * manager. The manager is one object for the whole process, so a test that alters it has to put it
 * back for the tests that follow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "EffectRig.h"
#include "TimeText.h"
#include "engine/PresetExchange.h"
#include "parameters/ParameterEntries.h"
#include "presets/PresetException.h"
#include "presets/PresetManager.h"
#include "tests/support/ScratchFolder.h"

namespace {

using tsv::test::effect_state;
using tsv::test::make_effect;
using tsv::test::slot_state;
using tsv::test::ScratchFolder;
using vx::EffectTessivar;
using vx::PresetException;

// Index of the parameters used below.
constexpr int delay_l = 2, reverse_l = 4, reverse_r = 5, ratio_l = 17, order = 42, fadeout = 52;
// Indices whose exported entries carry the same id, so their single values cannot survive a round
// trip. The order matters: index 48 stands last, and its value is the one that remains.
const int fillers[] = {19, 24, 28, 33, 47, 48};

// Gives slot i the name "Slot i", values that differ from slot to slot and, for odd slots,
// bitmaps of their own.
void fill_slots(EffectTessivar& effect) {
    for (int i = 0; i < 16; ++i) {
        auto& slot = effect.program(i);
        slot.set_name(("Slot " + std::to_string(i)).c_str());
        // The values are picked for their printed form. For slot 3: 0.125 * 3 = 0.375, 1 +
        // 0.333333 * 3 = 1.999999, which five digits round to 2, 2 + 3 = 5, and 1e-8 * 4 = 4e-08.
        // The two reverse switches run through their four combinations in slots 0 to 3.
        slot.values[delay_l] = 0.125f * float(i);
        slot.values[reverse_l] = float(i % 2);
        slot.values[reverse_r] = float((i / 2) % 2);
        slot.values[ratio_l] = 1.0f + 0.333333f * float(i);
        slot.values[order] = float(2 + i);
        slot.values[fadeout] = 1e-8f * float(i + 1);
        // The fillers get 0, 0.1, 0.2, 0.3, 0.4 and 0.5, so the surviving value tells which of
        // them was written last.
        for (int k = 0; k < 6; ++k) slot.values[fillers[k]] = 0.1f * float(k);
        // Odd slots take default image 1 on the left and noise on the right, seeded per slot: slot
        // 3 uses seed 103. Even slots keep the bitmaps they had.
        if (i % 2 == 1) {
            slot.set_b64BitmapString(true, tsv::test::bitmap_text(1));
            slot.set_b64BitmapString(false, tsv::test::bitmap_text(0, 100 + i));
        }
    }
}

std::string exported(EffectTessivar& effect) { return vx::PresetExchange(effect).export_to_text(); }

// The detail of the PresetException that action raises with message.
template <typename Action>
std::string failure(Action action, const char* message) {
    // A PresetException with another message is recorded as a failure but still yields its detail.
    // An exception of another type is not caught here and ends the test.
    try {
        action();
    } catch (const PresetException& e) {
        EXPECT_STREQ(e.what(), message);
        return e.get_detail();
    }
    // Reached when action returns normally. The failure is not fatal, so the caller goes on with
    // an empty detail.
    ADD_FAILURE() << "no PresetException";
    return {};
}

// A bank text with the given presets, each "name|plugin|params" where params is written
// as it stands inside the preset element.
std::string bank_with(std::initializer_list<std::array<std::string, 3>> presets) {
    // The three parts go in unescaped, so they must be valid XML as they stand. The presets carry
    // none of the version, group or time attributes an export writes, which shows that an import
    // can do without them.
    std::string text = "<?xml version=\"1.0\" ?>\n<Bank name=\"Default\" modified=\"x\" author=\"-\">\n";
    for (const auto& [name, plugin, params] : presets)
        text += "<Preset name=\"" + name + "\" plugin=\"" + plugin + "\">" + params + "</Preset>\n";
    return text + "</Bank>\n";
}

TEST(PresetExchange, ExportWritesEverySlotAsAPresetOfTheBank) {
    auto effect = make_effect();
    fill_slots(*effect);
    std::string text = exported(*effect);

    // The text up to the first parameter entry of slot 3, with the times cut out.
    auto cut_time = [&](std::size_t at) {
        // A time such as 2009-Mar-07 14:05:09 is 20 characters long. The lambda returns a string,
        // so the fatal ASSERT macros cannot be used in it.
        EXPECT_TRUE(tsv::test::is_time_text(text.substr(at, 20))) << text.substr(at, 20);
        return text.substr(at + 20);
    };
    const std::string head = "<?xml version=\"1.0\" ?>\n<Bank name=\"Default\" modified=\"";
    // Fatal on a mismatch, because the next line relies on the time starting right behind this
    // head.
    ASSERT_EQ(text.compare(0, head.size(), head), 0);
    EXPECT_TRUE(cut_time(head.size()).starts_with("\" author=\"-\">\n"));
    const std::string preset3 = "\t<Preset name=\"Slot 3\" plugin=\"Tessivar\" plugin-version=\"1.5\" group=\"\" "
                                "sub-group=\"\" modified=\"";
    std::size_t at3 = text.find(preset3);
    ASSERT_NE(at3, std::string::npos);
    // Entries are sorted by id and not by parameter index, which decides what stands first here.
    EXPECT_TRUE(cut_time(at3 + preset3.size()).starts_with("\" tuning-map=\"\">\n\t\t<param id=\"Anal Warp L\" "));
    std::size_t presets = 0;
    for (std::size_t at = text.find("\t<Preset "); at != std::string::npos; at = text.find("\t<Preset ", at + 1))
        ++presets;
    EXPECT_EQ(presets, 16u);

    // Slot 3's entries: five significant digits, both reverse switches, the fillers once.
    std::string slot3 = text.substr(text.find("name=\"Slot 3\""));
    slot3 = slot3.substr(0, slot3.find("</Preset>"));
    for (const char* line : {"\t\t<param id=\"Delay L\" value=\"0.375\" />\n", "\t\t<param id=\"Ratio L\" value=\"2\" />\n",
                             "\t\t<param id=\"Filter Order\" value=\"5\" />\n",
                             "\t\t<param id=\"Fadeout\" value=\"4e-08\" />\n",
                             "\t\t<param id=\"Reverse L\" value=\"1\" />\n", "\t\t<param id=\"Reverse R\" value=\"1\" />\n",
                             "\t\t<param id=\"unknwn\" value=\"0.5\" />\n"})
        EXPECT_NE(slot3.find(line), std::string::npos) << line;
    // Bitmaps are written under the attribute base64 instead of value, with the slot's text
    // unchanged.
    EXPECT_NE(slot3.find("\t\t<param id=\"Bitmap L\" base64=\"" + effect->program(3).get_b64BitmapString(true) + "\" />"),
              std::string::npos);
    std::size_t entries = 0;
    for (std::size_t at = slot3.find("<param "); at != std::string::npos; at = slot3.find("<param ", at + 1)) ++entries;
    // 55 parameters, less 5 for the shared filler entry, plus 2 bitmaps make 52.
    EXPECT_EQ(entries, 55u - 5u + 2u);  // the six fillers share one entry; two bitmaps

    // The manager keeps the text and the last slot's preset.
    auto& manager = vx::PresetManager::instance();
    EXPECT_EQ(manager.xml_text, text);
    // Fatal, since the next line dereferences the pointer.
    ASSERT_NE(manager.current_preset, nullptr);
    EXPECT_EQ(manager.current_preset->name, "Slot 15");
}

TEST(PresetExchange, ImportRestoresWhatWasExportedAndAppliesSlotZero) {
    auto source = make_effect();
    fill_slots(*source);
    // The name has 24 characters with its exclamation mark. The export writes them all, but the
    // imported slot keeps the first 23, so slot 0's name is checked on its own and left out of the
    // loop.
    source->program(0).set_name("A name of 24 characters!");
    ScratchFolder folder;
    source->export_to_xml(folder.file("bank.xml"), true);
    EXPECT_NE(tsv::test::read_file(folder.file("bank.xml")).find("name=\"A name of 24 characters!\""), std::string::npos);

    auto target = make_effect();
    target->import_from_xml(folder.file("bank.xml"));

    EXPECT_STREQ(target->program(0).name, "A name of 24 characters");
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        auto expected = slot_state(*source, i);
        auto got = slot_state(*target, i);
        if (i > 0) {
            EXPECT_EQ(got.name, expected.name);
        }
        EXPECT_EQ(got.left, expected.left);
        EXPECT_EQ(got.right, expected.right);
        for (int p = 0; p < vx::kParameterCount; ++p) {
            // The fillers share one entry: all six come back with the value of the last of them.
            bool filler = std::find(std::begin(fillers), std::end(fillers), p) != std::end(fillers);
            float want = expected.values[filler ? 48 : p];
            // Slot 0 has been applied by the import, and applying clamps its values to the
            // parameter ranges. The other slots keep what was read.
            if (i == 0) want = std::clamp(want, source->get_parameter_min(p), source->get_parameter_max(p));
            // Rounding to five digits moves a value by at most 5e-5 of its size: 1.333333 is
            // written as 1.3333, off by 0.000033 where 0.000067 is allowed. A wanted 0 leaves no
            // tolerance and must come back exactly.
            EXPECT_NEAR(got.values[p], want, std::fabs(want) * 5e-5) << p;  // five significant digits
        }
    }
    // The engine runs slot 0.
    for (int p = 0; p < vx::kParameterCount; ++p) EXPECT_EQ(target->get_parameter(p), target->program(0).values[p]) << p;
    EXPECT_EQ(target->get_bitmap64(0), source->program(0).get_b64BitmapString(true));
}

// The import of a plug-in whose audio thread owns the parameters: the slots are filled
// and slot 0's bitmaps play, but its values are left to the caller, which is given them
// as the bank holds them.
TEST(PresetExchange, AnImportOfTheSlotsInstallsSlotZerosBitmapsButNotItsValues) {
    auto source = make_effect();
    fill_slots(*source);
    // fill_slots gives slot 0 no bitmap of its own, so without this line a bitmap that was never
    // installed could go unnoticed.
    source->program(0).set_b64BitmapString(true, tsv::test::bitmap_text(1));
    const std::string text = exported(*source);

    auto target = make_effect();
    float playing[vx::kParameterCount];
    for (int p = 0; p < vx::kParameterCount; ++p) playing[p] = target->get_parameter(p);
    // Makes sure the bitmaps differ beforehand; otherwise the check after the import would prove
    // nothing.
    ASSERT_NE(target->get_bitmap64(0), source->program(0).get_b64BitmapString(true));
    float given[vx::kParameterCount];
    // given must have room for kParameterCount floats; the call fills it with slot 0's values in
    // parameter order.
    vx::PresetExchange(*target).import_slots_from_text(text, given);

    for (int p = 0; p < vx::kParameterCount; ++p) EXPECT_EQ(target->get_parameter(p), playing[p]) << p;
    for (int p = 0; p < vx::kParameterCount; ++p) EXPECT_EQ(given[p], target->program(0).values[p]) << p;
    // Slot 0 holds 0.125 * 0 = 0 here, so the engine must have been playing another delay for the
    // unchanged values above to mean anything.
    EXPECT_NE(given[delay_l], playing[delay_l]);
    EXPECT_EQ(target->get_bitmap64(0), source->program(0).get_b64BitmapString(true));
    EXPECT_EQ(target->program(0).values[delay_l], source->program(0).values[delay_l]);
    EXPECT_EQ(slot_state(*target, 5).name, "Slot 5");
    EXPECT_EQ(slot_state(*target, 5).left, slot_state(*source, 5).left);
}

TEST(PresetExchange, ABankWithFewerPresetsReplacesOnlyTheirSlots) {
    auto effect = make_effect();
    fill_slots(*effect);
    // Taken after fill_slots, so that slots 3 to 15 hold values an accidental reset would destroy.
    auto before = effect_state(*effect);
    const std::string params = "<param id='Delay L' value='1.5'/>";
    vx::PresetExchange(*effect).import_from_text(
        bank_with({{"New 0", "Tessivar", params}, {"New 1", "Tessivar", params}, {"New 2", "Tessivar", params}}));

    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(slot_state(*effect, i).name, "New " + std::to_string(i));
        EXPECT_EQ(effect->program(i).values[delay_l], 1.5f);
        // Every value the preset lacks is that of a new program; bitmaps the preset lacks stay.
        EXPECT_EQ(effect->program(i).values[order], vx::EffectTessivar::Program::initial_values[order]);
        EXPECT_EQ(slot_state(*effect, i).left, before.slots[i].left);
    }
    for (int i = 3; i < 16; ++i) EXPECT_EQ(slot_state(*effect, i), before.slots[i]) << i;
    EXPECT_EQ(effect->get_parameter(delay_l), 1.5f);
    EXPECT_EQ(effect->get_parameter(order), vx::EffectTessivar::Program::initial_values[order]);
    // Unlike an export, which leaves the last slot's preset as the current one, an import leaves
    // none.
    EXPECT_EQ(vx::PresetManager::instance().current_preset, nullptr);
}

TEST(PresetExchange, PresetsOfAnotherEffectChangeNoSlotButSlotZeroIsApplied) {
    auto effect = make_effect();
    fill_slots(*effect);
    // Writing into a slot does not reach the engine, so 3.0 can turn up there only when slot 0 is
    // applied.
    effect->program(0).values[delay_l] = 3.0f;  // not yet live
    auto before = effect_state(*effect);
    // The plugin name must match exactly: a longer name, another case and an empty name are each
    // passed over. The 1 they carry for the delay would show up in a slot if one were accepted.
    vx::PresetExchange(*effect).import_from_text(bank_with({{"X", "Tessivar2", "<param id='Delay L' value='1'/>"},
                                                             {"Y", "tessivar", "<param id='Delay L' value='1'/>"},
                                                             {"Z", "", "<param id='Delay L' value='1'/>"}}));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(slot_state(*effect, i), before.slots[i]) << i;
    EXPECT_EQ(effect->get_parameter(delay_l), 3.0f);
}

TEST(PresetExchange, ReadsEachPresetEntryByTheRules) {
    auto effect = make_effect();
    const std::string own_left = slot_state(*effect, 0).left;
    const std::string right_text = tsv::test::bitmap_text(0, 7);
    // Bitmaps are read from base64 and numbers from value. Number texts follow strtod: leading
    // blanks are skipped and reading stops at the first character that does not fit, so "  0.5xyz"
    // gives 0.5.
    vx::PresetExchange(*effect).import_from_text(bank_with(
        {{"first", "Tessivar", "<param id='Bitmap L' base64=''/><param id='Bitmap R' base64='" + right_text + "'/>"},
         {"second", "Tessivar",
          "<param id='Bitmap L' value='no base64'/><param id='Delay L' value='  0.5xyz'/><param id='Mix' value='abc'/>"
          "<param id='Ratio L' value='1e-08'/><param id='Out' value=''/>"}}));
    auto first = slot_state(*effect, 0);
    auto second = slot_state(*effect, 1);
    EXPECT_EQ(first.left, own_left);  // an empty text leaves the slot's own
    EXPECT_EQ(first.right, right_text);
    EXPECT_EQ(effect->get_bitmap64(1), right_text);
    EXPECT_EQ(second.left, "#0");  // no usable text: the slot keeps its own
    EXPECT_EQ(second.values[delay_l], 0.5f);
    // Index 45 is Mix and 46 is Out. An entry that is present but holds no number counts as 0; a
    // missing entry would take the initial value of a new program instead.
    EXPECT_EQ(second.values[45], 0.0f);
    EXPECT_EQ(second.values[ratio_l], 1e-8f);  // stored as read; clamping happens when a slot is applied
    EXPECT_EQ(second.values[46], 0.0f);
}

TEST(PresetExchange, ReverseRFallsBackToReverseLForOlderBanks) {
    auto effect = make_effect();
    // A bank without Reverse R lets Reverse L stand for both sides. An explicit 0 for Reverse R
    // wins over that, and the fallback works in one direction: Reverse R alone leaves Reverse L at
    // 0.
    vx::PresetExchange(*effect).import_from_text(
        bank_with({{"old", "Tessivar", "<param id='Reverse L' value='1'/>"},
                   {"new", "Tessivar", "<param id='Reverse L' value='1'/><param id='Reverse R' value='0'/>"},
                   {"right only", "Tessivar", "<param id='Reverse R' value='1'/>"}}));
    EXPECT_EQ(effect->program(0).values[reverse_l], 1.0f);
    EXPECT_EQ(effect->program(0).values[reverse_r], 1.0f);
    EXPECT_EQ(effect->program(1).values[reverse_l], 1.0f);
    EXPECT_EQ(effect->program(1).values[reverse_r], 0.0f);
    EXPECT_EQ(effect->program(2).values[reverse_l], 0.0f);
    EXPECT_EQ(effect->program(2).values[reverse_r], 1.0f);
}

TEST(PresetExchange, ASecondImportReplacesTheFirst) {
    auto effect = make_effect();
    vx::PresetExchange exchange(*effect);
    exchange.import_from_text(bank_with({{"A0", "Tessivar", "<param id='Mix' value='0.1'/>"},
                                         {"A1", "Tessivar", "<param id='Mix' value='0.2'/>"}}));
    exchange.import_from_text(bank_with({{"B0", "Tessivar", "<param id='Mix' value='0.3'/>"}}));
    EXPECT_EQ(slot_state(*effect, 0).name, "B0");
    // The second bank has a single preset, so slot 1 still holds what the first import put there.
    EXPECT_EQ(slot_state(*effect, 1).name, "A1");
    EXPECT_EQ(effect->get_parameter(45), 0.3f);
    // The manager's bank is replaced and not added to. The size check is fatal because banks[0] is
    // read next.
    ASSERT_EQ(vx::PresetManager::instance().banks.size(), 1u);
    EXPECT_EQ(vx::PresetManager::instance().banks[0]->presets.size(), 1u);
}

TEST(PresetExchange, AnImportThatFailsChangesNoSlotAndNotTheEngine) {
    auto source = make_effect();
    fill_slots(*source);
    const std::string good = exported(*source);

    auto effect = make_effect();
    // The exported slots reach at most 0.125 * 15 = 1.875 for this parameter, so 2.5 cannot have
    // come from one of the files.
    effect->set_parameter(delay_l, 2.5f);
    auto before = effect_state(*effect);
    ScratchFolder folder;
    const std::pair<std::string, std::string> bad_files[] = {
        {"truncated.xml", good.substr(0, good.size() / 2)},
        {"empty.xml", ""},
        {"not xml.xml", "Delay L = 0.5\n"},
        {"no presets.xml", "<Bank name='x'/>"},
        {"preset without params.xml", bank_with({{"a", "Tessivar", ""}})},
    };
    for (const auto& [name, text] : bad_files) {
        tsv::test::write_file(folder.file(name), text);
        failure([&] { effect->import_from_xml(folder.file(name)); }, "Load failed");
        // The same snapshot serves for each file, since a failed import must leave nothing behind
        // for the next one.
        EXPECT_EQ(effect_state(*effect), before) << name;
    }
    EXPECT_NE(failure([&] { effect->import_from_xml(folder.file("missing.xml")); }, "Load failed").find("missing.xml"),
              std::string::npos);
    EXPECT_EQ(effect_state(*effect), before);
}

TEST(PresetExchange, ABitmapThatDoesNotDecodeKeepsTheCurrentOneAndIsReported) {
    auto effect = make_effect();
    const std::string playing_left = effect->get_bitmap64(0);
    const std::string new_right = tsv::test::bitmap_text(0, 3);
    // Slot 0 gets an undecodable left bitmap between good data, and slot 1 names a default image
    // that does not exist.
    const std::string bank = bank_with(
        {{"broken", "Tessivar",
          "<param id='Bitmap L' base64='bm90IGEgcG5nIGF0IGFsbA=='/><param id='Bitmap R' base64='" + new_right +
              "'/><param id='Delay L' value='1.25'/>"},
         {"second", "Tessivar", "<param id='Bitmap L' base64='#9'/>"}});

    // The exception comes after the rest has been applied. A caller therefore cannot take "Load
    // failed" to mean that nothing changed, as it can for a bank that does not parse.
    std::string detail = failure([&] { vx::PresetExchange(*effect).import_from_text(bank); }, "Load failed");
    EXPECT_NE(detail.find("left bitmap"), std::string::npos) << detail;
    EXPECT_EQ(effect->get_bitmap64(0), playing_left);
    // The slot goes back to the text of the bitmap still playing, so slot 0 and the engine agree.
    EXPECT_EQ(slot_state(*effect, 0).left, playing_left);
    // The rest of the bank is in: the right bitmap, the values, the other slots.
    EXPECT_EQ(effect->get_bitmap64(1), new_right);
    EXPECT_EQ(effect->get_parameter(delay_l), 1.25f);
    EXPECT_EQ(slot_state(*effect, 1).name, "second");
    EXPECT_EQ(slot_state(*effect, 1).left, "#9");  // stored; only slot 0 is played

    // A default image that does not exist counts the same.
    std::string detail2 = failure(
        [&] {
            vx::PresetExchange(*effect).import_from_text(bank_with({{"n", "Tessivar", "<param id='Bitmap R' base64='#9'/>"}}));
        },
        "Load failed");
    EXPECT_NE(detail2.find("right bitmap"), std::string::npos) << detail2;
    // new_right came in with the first import, so it is the current right bitmap that the second
    // one has to keep.
    EXPECT_EQ(effect->get_bitmap64(1), new_right);
}

TEST(PresetExchange, AnExportThatCannotBeWrittenIsReportedAndKeepsTheOldFile) {
    auto effect = make_effect();
    ScratchFolder folder;
    failure([&] { effect->export_to_xml(folder.file("no such folder/bank.xml"), true); }, "Save failed");
    // The export does not create missing folders.
    EXPECT_FALSE(std::filesystem::exists(folder.file("no such folder")));

    tsv::test::write_file(folder.file("bank.xml"), "the previous bank");
    std::filesystem::create_directory(folder.file("a folder.xml"));
    failure([&] { effect->export_to_xml(folder.file("a folder.xml"), true); }, "Save failed");

    // A bank that cannot be built: nothing of the file changes.
    auto& manager = vx::PresetManager::instance();
    {
        // The braces end the lock before the export runs. The manager holds a single bank after an
        // import or export, so index 3 names none and building the bank fails with a message of
        // its own.
        std::scoped_lock lock(manager.mutex);
        manager.current_bank = 3;
    }
    failure([&] { effect->export_to_xml(folder.file("bank.xml"), true); }, "preset bank error");
    {
        std::scoped_lock lock(manager.mutex);
        // Index 0 has to be restored because clearing the manager keeps the index; later exports
        // in this process would fail as well.
        manager.current_bank = 0;
    }
    EXPECT_EQ(tsv::test::read_file(folder.file("bank.xml")), "the previous bank");
    effect->export_to_xml(folder.file("bank.xml"), true);
    EXPECT_NE(tsv::test::read_file(folder.file("bank.xml")).find("<Bank "), std::string::npos);
}

TEST(PresetExchange, SlotIndicesOutsideTheSlotsAreRefused) {
    auto effect = make_effect();
    // 16 is the first index past the slots and -1 the first before them.
    EXPECT_THROW(effect->push_preset_to_rpm(16), std::out_of_range);
    EXPECT_THROW(effect->fill_preset_from_rpm(-1), std::out_of_range);
}

// Two effects of one process export and import at the same time through the shared
// manager: every file and every slot holds exactly one effect's bank.
TEST(PresetExchange, TwoEffectsExchangeBanksAtTheSameTime) {
    auto first = make_effect();
    auto second = make_effect();
    for (int i = 0; i < 16; ++i) {
        first->program(i).set_name("first");
        second->program(i).set_name("second");
    }
    ScratchFolder folder;
    // Both files must exist before the threads start, because the reader loads them from its first
    // round on.
    first->export_to_xml(folder.file("first.xml"), true);
    second->export_to_xml(folder.file("second.xml"), true);
    auto reader = make_effect();

    auto exporter = [&](EffectTessivar& effect, const std::string& name) {
        for (int round = 0; round < 10; ++round)
            effect.export_to_xml(folder.file(name + "-" + std::to_string(round) + ".xml"), true);
    };
    // std::thread copies its arguments, hence std::ref for the effects. An exception that leaves
    // one of these threads would end the whole process and not just this test.
    std::thread a(exporter, std::ref(*first), "first");
    std::thread b(exporter, std::ref(*second), "second");
    std::thread c([&] {
        // Even rounds load second.xml and odd rounds first.xml. The last round is 9, so the reader
        // must end up with the names of first.
        for (int round = 0; round < 10; ++round) reader->import_from_xml(folder.file(round % 2 ? "first.xml" : "second.xml"));
    });
    // The threads use locals of this test by reference, and the files are complete once the
    // exporters have finished.
    a.join();
    b.join();
    c.join();

    for (const char* name : {"first", "second"}) {
        for (int round = 0; round < 10; ++round) {
            std::string text = tsv::test::read_file(folder.file(std::string(name) + "-" + std::to_string(round) + ".xml"));
            std::size_t own = 0;
            for (std::size_t at = text.find(std::string("name=\"") + name + "\""); at != std::string::npos;
                 at = text.find(std::string("name=\"") + name + "\"", at + 1))
                ++own;
            // A file mixed from both effects would hold fewer than 16 presets with its own name.
            // The bank element does not count, as its name is Default.
            EXPECT_EQ(own, 16u) << name << " " << round;
        }
    }
    for (int i = 0; i < 16; ++i) EXPECT_STREQ(reader->program(i).name, "first");
}

}  // namespace
