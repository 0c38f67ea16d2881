// Programs through the plug-in's patch messages, the patch:Get answer, the kinds of
// notifications (what hosts read and what only the editor reads) and the programs
// in the saved state.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include "tests/lv2/BankProbe.h"
#include "tests/support/LilvTestHost.h"
#include "tests/support/StalledReads.h"
#include "tests/support/TestFiles.h"

namespace tsv::test {
namespace {

const std::string kTsv = "urn:vellacor:tessivar#";
constexpr double kRate = 48000.0;

// ---- reading notifications ---------------------------------------------------------------

std::vector<const Notification*> all_of(const LilvTestHost& host, const std::string& property) {
    std::vector<const Notification*> found;
    for (const auto& n : host.notifications())
        if (n.property == kTsv + property) found.push_back(&n);
    return found;
}

const Notification* last_of(const LilvTestHost& host, const std::string& property) {
    const auto found = all_of(host, property);
    return found.empty() ? nullptr : found.back();
}

std::vector<float> values_of(const Notification& n) {
    if (n.value.size() < sizeof(LV2_Atom_Vector_Body)) return {};
    const auto* floats = reinterpret_cast<const float*>(n.value.data() + sizeof(LV2_Atom_Vector_Body));
    return std::vector<float>(floats, floats + (n.value.size() - sizeof(LV2_Atom_Vector_Body)) / sizeof(float));
}

std::vector<std::string> names_of(const Notification& n) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at + sizeof(LV2_Atom) <= n.value.size()) {
        const auto* atom = reinterpret_cast<const LV2_Atom*>(n.value.data() + at);
        names.emplace_back(reinterpret_cast<const char*>(atom + 1));
        at += lv2_atom_pad_size(sizeof(LV2_Atom) + atom->size);
    }
    return names;
}

std::int32_t int_of(const Notification& n) {
    std::int32_t v = -1;
    if (n.value.size() == sizeof v) std::memcpy(&v, n.value.data(), sizeof v);
    return v;
}

// The last program the plug-in announced, or -1.
std::int32_t announced_program(const LilvTestHost& host) {
    const Notification* n = last_of(host, "program");
    return n ? int_of(*n) : -1;
}

bool has_message(const LilvTestHost& host, const std::string& part) {
    for (const auto& m : host.messages())
        if (m.find(part) != std::string::npos) return true;
    return false;
}

// ---- sound ------------------------------------------------------------------------------------

// A bank whose slot 3 is "Slot Three" with Delay L and R of 0.125 s (the others 0.25 s).
std::string write_bank(const ScratchFolder& dir) {
    std::string bank = exported_bank(dir);
    std::size_t at = 0;
    for (int slot = 0; slot <= 3; ++slot) at = bank.find("<Preset name=\"Default\"", at + 1);
    bank.replace(at, std::strlen("<Preset name=\"Default\""), "<Preset name=\"Slot Three\"");
    for (const char* id : {"Delay L", "Delay R"}) replace_param(bank, at, id, "0.25", "0.125");
    const std::string path = dir.file("bank.xml");
    std::ofstream(path) << bank;
    return path;
}

// Writes the values of the last tsv:parameterValues to the control ports, as the
// editor does: the host's ports then hold what plays.
void follow_values(LilvTestHost& host) {
    const Notification* n = last_of(host, "parameterValues");
    ASSERT_NE(n, nullptr);
    const std::vector<float> values = values_of(*n);
    ASSERT_EQ(values.size(), 55u);
    for (std::uint32_t i = 0; i < values.size(); ++i) host.control(i) = values[i];
}

void import(LilvTestHost& host, const std::string& bank) {
    host.send_set_path(kTsv + "bankImport", bank);
    host.settle();
}

// ---- programs ---------------------------------------------------------------------------------

// A bank import runs on the worker while run() goes on rendering, and every block
// copies the values that play into the live slot (slot 0). Blocks that render after
// the import has filled the slots must not take the bank's slot 0 from it: the import
// plays slot 0's values, announces them and keeps them in the slot. The worker is held
// inside the import, after the slots are filled, while it reads the default image slot
// 0 names, so that blocks render at that moment.
TEST(Lv2Programs, ABankImportKeepsItsSlotZeroWhileBlocksRender) {
    ScratchFolder dir;
    std::string bank = exported_bank(dir);
    const std::size_t zero = bank.find("<Preset ");
    replace_param(bank, zero, "Delay L", "0.25", "0.125");
    const std::string image = "<param id=\"Bitmap L\" base64=\"";
    const std::size_t text = bank.find(image, zero) + image.size();
    bank.replace(text, bank.find('"', text) - text, "#2");
    const std::string path = dir.file("bank.xml");
    std::ofstream(path) << bank;

    HostOptions options;
    options.threaded_worker = true;
    LilvTestHost host(options);
    ASSERT_TRUE(host.ok());
    host.run_silence(64);
    {
        StalledReads stall(TSV_LV2_BUNDLE_DIR "/default_2.png");
        host.send_set_path(kTsv + "bankImport", path);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (stall.stalled() == 0 && std::chrono::steady_clock::now() < until) {
            host.run_silence(64);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_GT(stall.stalled(), 0u) << "the import did not read the default image";
        for (int i = 0; i < 4; ++i) host.run_silence(64);
    }
    host.settle();
    ASSERT_TRUE(has_message(host, "imported")) << "the import did not finish";

    const Notification* values = last_of(host, "parameterValues");
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values_of(*values).size(), 55u);
    EXPECT_FLOAT_EQ(values_of(*values)[2], 0.125f) << "the values announced are not the bank's slot 0";
    EXPECT_EQ(echo_onset(host), static_cast<std::size_t>(kRate * 0.125)) << "the bank's slot 0 does not play";
    host.send_set_path(kTsv + "bankExport", dir.file("after.xml"));
    host.settle();
    const auto bytes = read_bytes(dir.file("after.xml"));
    const std::string after(bytes.begin(), bytes.end());
    const std::size_t first = after.find("<Preset ");
    const std::size_t second = after.find("<Preset ", first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(after.find("<param id=\"Delay L\" value=\"0.125\" />", first), second)
        << "slot 0 of the bank exported after the import is not the imported one";
}

// A host (here without any editor to write the ports) selects a program: the worker
// applies it, the plug-in announces it and its values, and the program is heard,
// although the host's ports still hold the old values. A later port change wins.
TEST(Lv2Programs, SelectingAProgramPlaysItAndAnnouncesIt) {
    ScratchFolder dir;
    LilvTestHost host;
    ASSERT_TRUE(host.ok());
    import(host, write_bank(dir));
    host.clear_notifications();

    const std::size_t jobs = host.jobs_scheduled();
    host.send_set_int(kTsv + "program", 3);
    host.run_silence(64);
    EXPECT_EQ(host.last_run_allocations(), 0u);
    EXPECT_EQ(host.jobs_scheduled(), jobs + 1) << "the program is not applied on the worker";
    host.settle();
    EXPECT_EQ(announced_program(host), 3);
    const Notification* values = last_of(host, "parameterValues");
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->type, kTsv + "Notify");
    ASSERT_EQ(values_of(*values).size(), 55u);
    EXPECT_FLOAT_EQ(values_of(*values)[2], 0.125f);
    EXPECT_EQ(host.control(host.port_index("delay_l")), 0.25f);  // the host's port as it was
    EXPECT_EQ(echo_onset(host), static_cast<std::size_t>(kRate * 0.125));

    host.set_control("delay_l", 0.3f);
    EXPECT_EQ(echo_onset(host), static_cast<std::size_t>(kRate * 0.3));
}

TEST(Lv2Programs, RenameAndStoreReachTheSlotsAndTheUi) {
    LilvTestHost host;
    host.send_get();
    host.settle();
    const Notification* names = last_of(host, "programNames");
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->type, kTsv + "Notify");
    EXPECT_EQ(names_of(*names), std::vector<std::string>(16, "Default"));

    host.send_program_rename(5, "Dub Echo");
    host.send_program_rename(6, "A name far longer than the slot holds");
    host.settle();
    std::vector<std::string> expected(16, "Default");
    expected[5] = "Dub Echo";
    expected[6] = std::string("A name far longer than the slot holds").substr(0, 23);
    EXPECT_EQ(names_of(*last_of(host, "programNames")), expected);

    // Store the live sound into slot 7, play something else, select 7 again.
    host.set_control("delay_l", 1.5f);
    host.run_silence(64);
    host.send_set_int(kTsv + "programStore", 7);
    host.settle();
    EXPECT_EQ(announced_program(host), 7);
    host.set_control("delay_l", 0.3f);
    host.run_silence(64);
    host.send_set_int(kTsv + "program", 7);
    host.settle();
    EXPECT_FLOAT_EQ(values_of(*last_of(host, "parameterValues"))[2], 1.5f);
    EXPECT_TRUE(has_message(host, "Selected program 7"));
}

// A renamed slot's name reads the same after the session is reopened and after its bank
// is exported and imported again: one length everywhere, cut between characters.
TEST(Lv2Programs, ARenamedNameSurvivesSessionsAndBanksUnchanged) {
    struct Case {
        const char* what;
        std::string name;
        std::string kept;
    };
    const Case cases[] = {
        {"22 bytes", std::string(22, 'a'), std::string(22, 'a')},
        {"23 bytes", std::string(23, 'b'), std::string(23, 'b')},
        {"24 bytes", std::string(24, 'c'), std::string(23, 'c')},
        {"a character across byte 23", std::string(21, 'd') + "\xC3\xA9\xC3\xA9", std::string(21, 'd') + "\xC3\xA9"},
        {"three-byte characters", "\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2\xE5\xAD\x97",
         "\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2\xE5\xAD\x97\xE6\xBC\xA2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder dir;
        LilvTestHost host;
        host.send_program_rename(4, c.name);
        host.settle();
        ASSERT_NE(last_of(host, "programNames"), nullptr);
        EXPECT_EQ(names_of(*last_of(host, "programNames"))[4], c.kept);

        LilvTestHost reopened;
        ASSERT_TRUE(reopened.restore_state_string(host.save_state_string(dir.root().string())));
        reopened.send_get();
        reopened.settle();
        EXPECT_EQ(names_of(*last_of(reopened, "programNames"))[4], c.kept) << "after the session";

        const std::string bank = dir.file("bank.xml");
        reopened.send_set_path(kTsv + "bankExport", bank);
        reopened.settle();
        LilvTestHost imported;
        import(imported, bank);
        imported.send_get();
        imported.settle();
        EXPECT_EQ(names_of(*last_of(imported, "programNames"))[4], c.kept) << "after the bank";
    }
}

// patch:Get without a property: the bitmaps, every control value, the program and
// the names, so that an editor shows the truth from its first frame.
TEST(Lv2Programs, GetAnswersWithEverythingTheEditorShows) {
    LilvTestHost host;
    host.set_control("mix", 0.8f);
    host.run_silence(64);
    host.clear_notifications();
    host.send_get();
    host.settle();
    for (const char* property : {"bitmapPngL", "bitmapPngR", "parameterValues", "program", "programNames"})
        EXPECT_NE(last_of(host, property), nullptr) << property;
    const std::vector<float> values = values_of(*last_of(host, "parameterValues"));
    ASSERT_EQ(values.size(), 55u);
    EXPECT_FLOAT_EQ(values[45], 0.8f);
    EXPECT_FLOAT_EQ(values[2], host.default_of(2));
    EXPECT_EQ(announced_program(host), 0);

    // A single part on its own.
    host.clear_notifications();
    host.send_get_property(kTsv + "program");
    host.settle();
    EXPECT_EQ(announced_program(host), 0);
    EXPECT_EQ(last_of(host, "bitmapPngL"), nullptr);
}

// Hosts read patch:Set on the notification port as parameter changes: only declared
// parameters travel that way, everything for the editor alone as tsv:Notify.
TEST(Lv2Programs, EveryNotificationIsADeclaredParameterOrOurOwn) {
    ScratchFolder dir;
    const std::string bank = write_bank(dir);
    write_png(dir.file("a.png"), 64, 64, [](int x, int y) { return static_cast<std::uint32_t>(x * 3000 + y); });
    LilvTestHost host;
    host.send_get();
    host.send_set_path(kTsv + "bitmapL", dir.file("a.png"));
    host.send_bitmap_operation(1, 54);
    host.settle();
    import(host, bank);
    host.send_set_int(kTsv + "program", 3);
    host.send_program_rename(3, "Three");
    host.send_set_int(kTsv + "programStore", 4);
    host.send_set_int(kTsv + "program", 99);  // refused with a message
    host.settle();
    const std::set<std::string> declared = {kTsv + "bitmapL", kTsv + "bitmapR", kTsv + "program"};
    std::set<std::string> seen;
    for (const auto& n : host.notifications()) {
        seen.insert(n.property);
        if (n.type == LV2_PATCH__Set)
            EXPECT_EQ(declared.count(n.property), 1u) << n.property;
        else
            EXPECT_EQ(n.type, kTsv + "Notify") << n.property;
    }
    for (const char* p : {"bitmapL", "bitmapPngL", "bitmapPngR", "message", "parameterValues", "program", "programNames"})
        EXPECT_EQ(seen.count(kTsv + p), 1u) << p << " was never sent: the check above saw too little";
}

// ---- programs in the saved state ------------------------------------------------------------------

TEST(Lv2ProgramState, ARestoredSessionPlaysTheSameProgramWithTheSameNames) {
    ScratchFolder dir;
    LilvTestHost saved;
    import(saved, write_bank(dir));
    saved.send_set_int(kTsv + "program", 3);
    saved.send_program_rename(9, "Nine");
    saved.settle();
    follow_values(saved);
    const std::string session = saved.save_state_string(dir.root().string());
    ASSERT_FALSE(session.empty());
    // An unchanged session saves the same bytes again: no time stamps in the state.
    EXPECT_EQ(saved.save_state_string(dir.root().string()), session);
    EXPECT_EQ(session.find("modified="), std::string::npos);

    LilvTestHost reopened;
    ASSERT_TRUE(reopened.restore_state_string(session));
    reopened.settle();
    EXPECT_EQ(announced_program(reopened), 3);
    reopened.clear_notifications();
    reopened.send_get();
    reopened.settle();
    std::vector<std::string> expected(16, "Default");
    expected[3] = "Slot Three";
    expected[9] = "Nine";
    EXPECT_EQ(names_of(*last_of(reopened, "programNames")), expected);
    EXPECT_EQ(announced_program(reopened), 3);
    EXPECT_EQ(echo_onset(reopened), static_cast<std::size_t>(kRate * 0.125));
    // Saved again straight after the restore: the same state.
    LilvTestHost again;
    ASSERT_TRUE(again.restore_state_string(session));
    again.settle();
    EXPECT_EQ(again.save_state_string(dir.root().string()), session);

    // An exported bank file keeps its time stamps.
    saved.send_set_path(kTsv + "bankExport", dir.file("out.xml"));
    saved.settle();
    const auto exported = read_bytes(dir.file("out.xml"));
    EXPECT_NE(std::string(exported.begin(), exported.end()).find(" modified=\"20"), std::string::npos);
}

// A retrieve function serving a fixed table of keys.
struct FakeState {
    LilvTestHost* host;
    std::vector<std::pair<std::string, std::pair<std::vector<std::uint8_t>, std::string>>> entries;

    static const void* retrieve(LV2_State_Handle h, std::uint32_t key, std::size_t* size, std::uint32_t* type,
                                std::uint32_t* flags) {
        auto* self = static_cast<FakeState*>(h);
        for (const auto& [name, value] : self->entries) {
            if (self->host->map(name.c_str()) != key) continue;
            *size = value.first.size();
            *type = self->host->map(value.second.c_str());
            *flags = LV2_STATE_IS_POD;
            return value.first.data();
        }
        return nullptr;
    }
    LV2_State_Status restore() {
        return host->state_interface()->restore(host->handle(), &FakeState::retrieve, this, 0, nullptr);
    }
};

std::vector<std::uint8_t> int_bytes(std::int32_t v) {
    std::vector<std::uint8_t> bytes(sizeof v);
    std::memcpy(bytes.data(), &v, sizeof v);
    return bytes;
}

// A state without a program number keeps the current one; one with only a number
// (an LV2 preset, say) changes the number and nothing that is heard.
TEST(Lv2ProgramState, ProgramNumberAloneOrMissing) {
    ScratchFolder dir;
    LilvTestHost host;
    import(host, write_bank(dir));
    host.send_set_int(kTsv + "program", 3);
    host.settle();
    follow_values(host);

    FakeState empty{&host, {}};
    EXPECT_EQ(empty.restore(), LV2_STATE_SUCCESS);
    host.send_get_property(kTsv + "program");
    host.settle();
    EXPECT_EQ(announced_program(host), 3);

    FakeState number{&host, {{kTsv + "program", {int_bytes(5), LV2_ATOM__Int}}}};
    EXPECT_EQ(number.restore(), LV2_STATE_SUCCESS);
    host.settle();
    EXPECT_EQ(announced_program(host), 5);
    EXPECT_EQ(echo_onset(host), static_cast<std::size_t>(kRate * 0.125));  // still slot 3's sound

    for (const auto& [what, entry] :
         {std::pair{"out of range", std::pair{int_bytes(16), std::string(LV2_ATOM__Int)}},
          std::pair{"of the wrong type", std::pair{std::vector<std::uint8_t>{'7', 0}, std::string(LV2_ATOM__String)}}}) {
        host.clear_notifications();
        FakeState bad{&host, {{kTsv + "program", entry}}};
        EXPECT_EQ(bad.restore(), LV2_STATE_SUCCESS) << what;
        host.settle();
        EXPECT_TRUE(has_message(host, "program number")) << what;
        host.send_get_property(kTsv + "program");
        host.settle();
        EXPECT_EQ(announced_program(host), 5) << what;
    }
}

// Requests the plug-in cannot carry out say why and change nothing.
TEST(Lv2Programs, BadProgramRequestsAreRefusedAloud) {
    struct Case {
        const char* what;
        void (*send)(LilvTestHost&);
    };
    const Case cases[] = {
        {"slot 16", [](LilvTestHost& h) { h.send_set_int(kTsv + "program", 16); }},
        {"slot -1", [](LilvTestHost& h) { h.send_set_int(kTsv + "program", -1); }},
        {"a path for a slot", [](LilvTestHost& h) { h.send_set_path(kTsv + "program", "/tmp/x"); }},
        {"store into 20", [](LilvTestHost& h) { h.send_set_int(kTsv + "programStore", 20); }},
        {"rename slot 99", [](LilvTestHost& h) { h.send_program_rename(99, "x"); }},
        {"rename without a tuple", [](LilvTestHost& h) { h.send_set_int(kTsv + "programRename", 2); }},
    };
    for (const auto& c : cases) {
        LilvTestHost host;
        host.send_get();
        host.settle();
        const std::vector<std::string> names = names_of(*last_of(host, "programNames"));
        host.clear_notifications();
        c.send(host);
        host.settle();
        EXPECT_FALSE(host.messages().empty()) << c.what;
        EXPECT_EQ(announced_program(host), -1) << c.what;
        host.send_get();
        host.settle();
        EXPECT_EQ(names_of(*last_of(host, "programNames")), names) << c.what;
        EXPECT_EQ(announced_program(host), 0) << c.what;
    }
}

}  // namespace
}  // namespace tsv::test
