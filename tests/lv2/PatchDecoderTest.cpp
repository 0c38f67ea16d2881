/*
 * Builds LV2 patch messages in memory and checks how PatchDecoder reads them: which action a
 * patch:Set or patch:Get leads to, and with which job fields or refusal text. The forge that
 * writes the messages and the Urids the decoder reads them with are filled from one URID map, so
 * the numbers on both sides agree. Small helpers return functions that forge one value each; the
 * tables of cases hold these until message() runs them into the fixture's single buffer. Each
 * message overwrites the one before, so a case is checked in full before the next is forged.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <lv2/atom/forge.h>

#include "lv2/NoticesToSend.h"
#include "lv2/PatchDecoder.h"
#include "tests/support/UridMap.h"

namespace tsv::lv2 {
namespace {

using Action = PatchRequest::Action;

// GoogleTest constructs this anew for each TEST_F, so the map, forge and buffer start fresh per
// test but are shared by the rows of a table.
class PatchDecoderTest : public ::testing::Test {
protected:
    PatchDecoderTest() {
        urids.map_all(map.map_feature());
        lv2_atom_forge_init(&forge, map.map_feature());
    }

    // A patch:Set or patch:Get of property (0: none) whose value the writer forges
    // (null: no value).
    const LV2_Atom_Object* message(LV2_URID otype, LV2_URID property,
                                   const std::function<void(LV2_Atom_Forge&)>& value) {
        // Starts again at the front of storage, so the pointer returned by an earlier call now
        // shows the new message. The size is in bytes: 1024 elements of 8 bytes give room for
        // 8192.
        lv2_atom_forge_set_buffer(&forge, reinterpret_cast<std::uint8_t*>(storage.data()), storage.size() * 8);
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_object(&forge, &frame, 0, otype);
        // With property 0 the key itself is left out, rather than sent with a zero value; that is
        // how the rows "no property" and "everything" are made.
        if (property != 0) {
            lv2_atom_forge_key(&forge, urids.patch_property);
            lv2_atom_forge_urid(&forge, property);
        }
        // A nullptr passed for value arrives as an empty std::function, which tests false here and
        // must not be called.
        if (value) {
            lv2_atom_forge_key(&forge, urids.patch_value);
            value(forge);
        }
        // The forge keeps a pointer to the local frame, so it is taken off the forge's stack
        // before this function returns.
        lv2_atom_forge_pop(&forge, &frame);
        return reinterpret_cast<const LV2_Atom_Object*>(storage.data());
    }

    test::UridMap map;
    Urids urids;
    LV2_Atom_Forge forge{};
    // Elements of 64 bits rather than bytes, because atoms have to start on an 8-byte boundary.
    std::vector<std::uint64_t> storage = std::vector<std::uint64_t>(1024);
};

// The number is captured by value, since the returned function runs only later, when message()
// forges the row.
std::function<void(LV2_Atom_Forge&)> int_value(std::int32_t v) {
    return [v](LV2_Atom_Forge& f) { lv2_atom_forge_int(&f, v); };
}
// The size passed leaves out the terminating null, which the forge adds itself; an empty path is
// therefore still a path atom, not a missing value.
std::function<void(LV2_Atom_Forge&)> path_value(std::string p) {
    return [p](LV2_Atom_Forge& f) { lv2_atom_forge_path(&f, p.c_str(), static_cast<std::uint32_t>(p.size())); };
}
// Forges a tuple whose members are told apart by position: channel or slot first, then the name,
// path or code. An empty second leaves a tuple of one member, as in "rename without a name".
std::function<void(LV2_Atom_Forge&)> pair_value(std::function<void(LV2_Atom_Forge&)> first,
                                                std::function<void(LV2_Atom_Forge&)> second) {
    return [first, second](LV2_Atom_Forge& f) {
        LV2_Atom_Forge_Frame tuple;
        lv2_atom_forge_tuple(&f, &tuple);
        first(f);
        if (second) second(f);
        lv2_atom_forge_pop(&f, &tuple);
    };
}
std::function<void(LV2_Atom_Forge&)> string_value(std::string s) {
    return [s](LV2_Atom_Forge& f) { lv2_atom_forge_string(&f, s.c_str(), static_cast<std::uint32_t>(s.size())); };
}

// What each patch:Set of the plug-in's properties asks for, and what is refused.
TEST_F(PatchDecoderTest, SetsBecomeJobsWithTheirFieldsOrRefusals) {
    struct Case {
        const char* what;
        LV2_URID property;
        std::function<void(LV2_Atom_Forge&)> value;
        Action action;
        JobKind kind;
        // This and the four numbers below are compared for scheduled rows only; in a Refuse row
        // they are mere fillers.
        std::int32_t channel, slot, preset, operation;
        std::string text;       // Schedule: the request's text; Refuse: part of the refusal
    };
    const Urids& u = urids;
    const std::vector<Case> cases = {
        {"bitmap R from a file", u.tsv_bitmapR, path_value("/a/b.png"), Action::Schedule, JobKind::LoadBitmap, 1, 0, 0, 0, "/a/b.png"},
        {"bank export", u.tsv_bankExport, path_value("/x.xml"), Action::Schedule, JobKind::ExportBank, 0, 0, 0, 0, "/x.xml"},
        {"bank import as a string", u.tsv_bankImport, string_value("/y.xml"), Action::Schedule, JobKind::ImportBank, 0, 0, 0, 0, "/y.xml"},
        {"relative path", u.tsv_bitmapL, path_value("a.png"), Action::Refuse, JobKind::LogMessage, 0, 0, 0, 0, "relative"},
        {"empty path", u.tsv_bitmapL, path_value(""), Action::Refuse, JobKind::LogMessage, 0, 0, 0, 0, "usable file path"},
        {"path as a number", u.tsv_bankImport, int_value(3), Action::Refuse, JobKind::LogMessage, 0, 0, 0, 0, "usable file path"},
        {"program 15", u.tsv_program, int_value(15), Action::Schedule, JobKind::SelectProgram, 0, 15, 0, 0, ""},
        {"program 16", u.tsv_program, int_value(16), Action::Refuse, JobKind::LogMessage, 0, 0, 0, 0, "0 to 15"},
        {"store into 3", u.tsv_programStore, int_value(3), Action::Schedule, JobKind::StoreProgram, 0, 3, 0, 0, ""},
        {"factory preset 7", u.tsv_factoryPreset, int_value(7), Action::Schedule, JobKind::LoadFactoryPreset, 0, 0, 7, 0, ""},
        {"factory preset -1", u.tsv_factoryPreset, int_value(-1), Action::Refuse, JobKind::LogMessage, 0, 0, 0, 0, "preset number"},
        {"rename", u.tsv_programRename, pair_value(int_value(2), string_value("Wide")), Action::Schedule, JobKind::RenameProgram, 0, 2, 0, 0, "Wide"},
        {"rename without a name", u.tsv_programRename, pair_value(int_value(2), nullptr), Action::Refuse, JobKind::LogMessage, 0, 0, 0, 0, "[slot 0 to 15, name]"},
        {"operation 4 on R", u.tsv_bitmapOperation, pair_value(int_value(1), int_value(4)), Action::Schedule, JobKind::BitmapOperation, 1, 0, 0, 4, ""},
        {"operation on channel 2", u.tsv_bitmapOperation, pair_value(int_value(2), int_value(4)), Action::Refuse, JobKind::LogMessage, 0, 0, 0, 0, "channel"},
        {"operation without a code", u.tsv_bitmapOperation, pair_value(int_value(0), string_value("x")), Action::Refuse, JobKind::LogMessage, 0, 0, 0, 0, "operation code"},
        {"bitmap L saved", u.tsv_bitmapSave, pair_value(int_value(0), path_value("/o.png")), Action::Schedule, JobKind::SaveBitmap, 0, 0, 0, 0, "/o.png"},
        {"bitmap saved to a relative path", u.tsv_bitmapSave, pair_value(int_value(0), path_value("o.png")), Action::Refuse, JobKind::LogMessage, 0, 0, 0, 0, "absolute"},
        {"no property", 0, int_value(1), Action::Refuse, JobKind::LogMessage, 0, 0, 0, 0, "without a property"},
        {"another property", u.tsv_meters, int_value(1), Action::Refuse, JobKind::LogMessage, 0, 0, 0, 0, "does not have"},
    };
    // For example, "operation 4 on R" forges the tuple (1, 4) and expects channel 1 and operation
    // 4, with slot and preset still 0 and no text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PatchRequest request = PatchDecoder(urids).decode_set(message(urids.patch_Set, c.property, c.value));
        // A wrong action ends the whole test here, as the checks below depend on it; the EXPECT
        // lines let the remaining rows run.
        ASSERT_EQ(request.action, c.action);
        if (c.action == Action::Refuse) {
            // Checked first because building a std::string from a null pointer is undefined.
            ASSERT_NE(request.refusal, nullptr);
            EXPECT_NE(std::string(request.refusal).find(c.text), std::string::npos) << request.refusal;
            continue;
        }
        EXPECT_EQ(request.job.kind, c.kind);
        EXPECT_EQ(request.job.channel, c.channel);
        EXPECT_EQ(request.job.slot, c.slot);
        EXPECT_EQ(request.job.preset, c.preset);
        EXPECT_EQ(request.job.operation, c.operation);
        // Built from pointer and length, so no terminator is relied on. Where the request has no
        // text, its length must be 0 to equal the empty text of the row.
        EXPECT_EQ(std::string(request.text ? request.text : "", request.length), c.text);
    }
}

TEST_F(PatchDecoderTest, MonitorTakesABooleanOrAnInteger) {
    const PatchDecoder decoder(urids);
    // Forges a Bool atom, whose type differs from that of the Int used for switching off below;
    // both types have to be accepted, while a string is refused.
    const auto on = decoder.decode_set(message(urids.patch_Set, urids.tsv_monitor, [](LV2_Atom_Forge& f) {
        lv2_atom_forge_bool(&f, true);
    }));
    EXPECT_EQ(on.action, Action::Monitor);
    EXPECT_TRUE(on.monitor_on);
    const auto off = decoder.decode_set(message(urids.patch_Set, urids.tsv_monitor, int_value(0)));
    EXPECT_EQ(off.action, Action::Monitor);
    EXPECT_FALSE(off.monitor_on);
    EXPECT_EQ(decoder.decode_set(message(urids.patch_Set, urids.tsv_monitor, string_value("yes"))).action,
              Action::Refuse);
}

// What a patch:Get of each property has sent: the bitmaps' images and paths, the notices.
TEST_F(PatchDecoderTest, GetsAskForWhatTheirPropertyShows) {
    struct Case {
        const char* what;
        LV2_URID property;
        Action action;
        // Bit masks of what is to be sent. The first two are compared only when a job is
        // scheduled, paths in every row.
        std::uint32_t bitmaps, notices, paths;
    };
    const Urids& u = urids;
    const std::uint32_t all = Notice::Values | Notice::Program | Notice::Names;
    // A path is asked for through paths_to_resend and needs no job: "path of L" expects Nothing as
    // its action and yet kBitmapL in paths. Only the Get without a property expects both a job and
    // paths.
    const std::vector<Case> cases = {
        {"everything", 0, Action::Schedule, kBothBitmaps, all, kBothBitmaps},
        {"path of L", u.tsv_bitmapL, Action::Nothing, 0, 0, kBitmapL},
        {"image of R", u.tsv_bitmapPngR, Action::Schedule, kBitmapR, 0, 0},
        {"program", u.tsv_program, Action::Schedule, 0, static_cast<std::uint32_t>(Notice::Program), 0},
        {"names", u.tsv_programNames, Action::Schedule, 0, static_cast<std::uint32_t>(Notice::Names), 0},
        {"values", u.tsv_parameterValues, Action::Schedule, 0, static_cast<std::uint32_t>(Notice::Values), 0},
        {"something else", u.tsv_meters, Action::Nothing, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PatchRequest request = PatchDecoder(urids).decode_get(message(urids.patch_Get, c.property, nullptr));
        EXPECT_EQ(request.action, c.action);
        EXPECT_EQ(request.paths_to_resend, c.paths);
        // Without a scheduled job its fields carry no expectation, so they are not looked at.
        if (c.action != Action::Schedule) continue;
        EXPECT_EQ(request.job.kind, JobKind::SendCurrentState);
        EXPECT_EQ(request.job.bitmaps, c.bitmaps);
        EXPECT_EQ(request.job.notices, c.notices);
    }
}

}  // namespace
}  // namespace tsv::lv2
