#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "plugin/PlayingValues.h"

namespace tsv::plugin {
namespace {

constexpr std::uint32_t kCount = kPlayedParameterCount;
constexpr std::uint32_t kWritten = 2;    // a parameter whose port the host writes
constexpr std::uint32_t kUntouched = 3;  // one whose port nobody writes
constexpr std::uint32_t kMoved = 32;     // one the effect moves itself (a scan position)

constexpr float kStart = 0.5f;        // every port's and parameter's value at the start
constexpr float kEffectMoved = 0.77f; // where the effect has moved kMoved
constexpr float kPortWrite = 0.9f;    // the host's write of kWritten's port
constexpr float kMovedPortWrite = 0.8f;
constexpr float kProgram = 0.1f, kImport = 0.2f, kFactory = 0.3f;
constexpr float kRestoredBank = 0.45f;   // slot 0 of a restored bank: only kMoved takes it
constexpr float kRestoredMoved = 0.4f;

enum class Event { PortWrite, Program, Restore, Import, Factory, RestoreWithoutBank };

const char* name_of(Event e) {
    switch (e) {
        case Event::PortWrite: return "port write";
        case Event::Program: return "program";
        case Event::Restore: return "restore";
        case Event::Import: return "import";
        case Event::Factory: return "factory preset";
        case Event::RestoreWithoutBank: return "restore without a bank";
    }
    return "?";
}

std::string describe(const std::vector<Event>& order, bool coalesce) {
    std::string text = coalesce ? "[handovers coalesce] " : "[a cycle after each] ";
    for (Event e : order) text += std::string(name_of(e)) + ", ";
    return text;
}

ValuesToApply given(float value) {
    ValuesToApply v;
    std::fill(std::begin(v.values), std::end(v.values), value);
    return v;
}

ValuesToApply restored(bool with_bank) {
    ValuesToApply v = given(kRestoredBank);
    v.values[kMoved] = kRestoredMoved;
    v.port_set = ValuesToApply::From::Ports;
    v.effect_moved = with_bank ? ValuesToApply::From::Given : ValuesToApply::From::Effect;
    return v;
}

// The component's parameter store as the audio thread sees it.
struct Store final : ParameterStore {
    float values[kCount];
    int programs_begun = 0;
    int states_begun = 0;
    void set_parameter(std::uint32_t index, float value) override { values[index] = value; }
    void begin_program(bool restored) override { ++(restored ? states_begun : programs_begun); }
};

// A plug-in's ports, the owner and the store, with the effect having moved kMoved.
struct Rig {
    float port_values[kCount];
    const float* ports[kCount];
    Store store;
    PlayingValues playing{kMoved};

    Rig() {
        std::fill(std::begin(port_values), std::end(port_values), kStart);
        std::fill(std::begin(store.values), std::end(store.values), kStart);
        for (std::uint32_t i = 0; i < kCount; ++i) ports[i] = &port_values[i];
        playing.begin(store.values);
        store.values[kMoved] = kEffectMoved;
    }
    void cycle() { playing.play(ports, store); }
    // The event as the host or the worker makes it; the handovers do not wait for a cycle.
    void happen(Event e) {
        switch (e) {
            case Event::PortWrite:
                port_values[kWritten] = kPortWrite;
                port_values[kMoved] = kMovedPortWrite;
                return;
            case Event::Program: ASSERT_TRUE(playing.hand_over(given(kProgram))); return;
            case Event::Import: ASSERT_TRUE(playing.hand_over(given(kImport))); return;
            case Event::Factory: ASSERT_TRUE(playing.hand_over(given(kFactory))); return;
            case Event::Restore: ASSERT_TRUE(playing.hand_over(restored(true))); return;
            case Event::RestoreWithoutBank: ASSERT_TRUE(playing.hand_over(restored(false))); return;
        }
    }
    // coalesce: the audio thread runs only after a port write and at the end, so that
    // handovers in between replace each other before it takes them.
    void play_out(const std::vector<Event>& order, bool coalesce) {
        for (Event e : order) {
            if (coalesce && e == Event::PortWrite) cycle();
            happen(e);
            if (!coalesce || e == Event::PortWrite) cycle();
        }
        cycle();
    }
};

struct Played {
    float written, untouched, moved;
};

// The rule the owner keeps: the last word wins. A port write sets its parameters; a
// program, an import or a factory preset sets every parameter; a restore returns the
// parameters of the ports to the ports' present values and puts the moved ones where the
// restored bank had them.
Played last_word(const std::vector<Event>& order) {
    Played p{kStart, kStart, kEffectMoved};
    float port_written = kStart;
    for (Event e : order) {
        switch (e) {
            case Event::PortWrite: p.written = port_written = kPortWrite; p.moved = kMovedPortWrite; break;
            case Event::Program: p = {kProgram, kProgram, kProgram}; break;
            case Event::Import: p = {kImport, kImport, kImport}; break;
            case Event::Factory: p = {kFactory, kFactory, kFactory}; break;
            case Event::Restore: p = {port_written, kStart, kRestoredMoved}; break;
            case Event::RestoreWithoutBank: p = {port_written, kStart, p.moved}; break;
        }
    }
    return p;
}

void expect_played(Rig& rig, const Played& want, const std::string& what) {
    EXPECT_EQ(rig.store.values[kWritten], want.written) << what;
    EXPECT_EQ(rig.store.values[kUntouched], want.untouched) << what;
    EXPECT_EQ(rig.store.values[kMoved], want.moved) << what;
}

// Every order of a port write, a program switch, a restore, an import and a factory
// preset, with the audio thread running after each event and with the worker's
// handovers replacing each other before it runs.
TEST(PlayingValues, TheLastWordPlaysInEveryOrder) {
    std::vector<Event> order = {Event::PortWrite, Event::Program, Event::Restore, Event::Import, Event::Factory};
    std::sort(order.begin(), order.end());
    int orders = 0;
    do {
        ++orders;
        for (bool coalesce : {false, true}) {
            Rig rig;
            rig.play_out(order, coalesce);
            expect_played(rig, last_word(order), describe(order, coalesce));
        }
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(orders, 120);
}

// The cases where the two ways of reaching a value differ, written out.
TEST(PlayingValues, RestoresPortsAndWhatTheEffectMoved) {
    struct Case {
        const char* what;
        std::vector<Event> order;
        bool coalesce;
        Played want;
    };
    const Case cases[] = {
        {"nothing happens: an unchanged port leaves the effect's own movement", {}, false,
         {kStart, kStart, kEffectMoved}},
        {"a restore returns to the written port, not to the program before it",
         {Event::PortWrite, Event::Program, Event::Restore}, false, {kPortWrite, kStart, kRestoredMoved}},
        {"a restore without a bank leaves what the effect moved", {Event::RestoreWithoutBank}, false,
         {kStart, kStart, kEffectMoved}},
        {"a program taken before a restore without a bank keeps its moved value",
         {Event::Program, Event::RestoreWithoutBank}, false, {kStart, kStart, kProgram}},
        {"a program still pending at a restore does not play", {Event::Program, Event::RestoreWithoutBank}, true,
         {kStart, kStart, kEffectMoved}},
        {"a program after a restore plays", {Event::Restore, Event::Program}, true, {kProgram, kProgram, kProgram}},
        {"a port written after the restore plays", {Event::Restore, Event::PortWrite}, false,
         {kPortWrite, kStart, kMovedPortWrite}},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.play_out(c.order, c.coalesce);
        expect_played(rig, c.want, c.what);
    }
}

// A port written in the cycle that takes a program: the program was set behind the
// ports and wins; a later change of the port overrides it. A port that is not finite or
// not connected is never read.
TEST(PlayingValues, PortsCountAsSeenAfterGivenValuesAndBadPortsAreNotRead) {
    Rig rig;
    rig.port_values[kWritten] = kPortWrite;
    ASSERT_TRUE(rig.playing.hand_over(given(kProgram)));
    rig.cycle();
    EXPECT_EQ(rig.store.values[kWritten], kProgram);
    rig.port_values[kWritten] = 0.95f;
    rig.cycle();
    EXPECT_EQ(rig.store.values[kWritten], 0.95f);

    rig.port_values[kWritten] = std::nanf("");
    rig.ports[kUntouched] = nullptr;
    ASSERT_TRUE(rig.playing.hand_over(restored(true)));
    rig.cycle();
    EXPECT_EQ(rig.store.values[kWritten], 0.95f);
    EXPECT_EQ(rig.store.values[kUntouched], kProgram);
}

// activate(): from rest, the moved parameters start where their ports are, whatever the
// effect did; the others stay.
TEST(PlayingValues, ARestartPutsTheMovedParametersAtTheirPorts) {
    Rig rig;
    rig.port_values[kMoved] = 0.6f;
    rig.port_values[kWritten] = kPortWrite;
    rig.playing.restart(rig.ports, rig.store);
    EXPECT_EQ(rig.store.values[kMoved], 0.6f);
    EXPECT_EQ(rig.store.values[kWritten], kStart);
    rig.cycle();
    EXPECT_EQ(rig.store.values[kMoved], 0.6f) << "the port counts as seen";
    EXPECT_EQ(rig.store.values[kWritten], kPortWrite);
}

// A program's values begin the program once, in the cycle that sets them, and a
// restored state's begin it as restored; plain values begin nothing. The newest
// handover wins: a program replaced before a cycle took it is not begun.
TEST(PlayingValues, AProgramsValuesBeginTheProgramOnce) {
    struct Case { const char* what; std::vector<ValuesToApply> handovers; int programs; int states; };
    ValuesToApply program = given(kProgram);
    program.program = ValuesToApply::Program::Chosen;
    ValuesToApply state = restored(true);
    state.program = ValuesToApply::Program::Restored;
    const Case cases[] = {
        {"a program", {program}, 1, 0},
        {"plain values", {restored(true)}, 0, 0},
        {"a restored state", {state}, 0, 1},
        {"a program, then plain values", {program, restored(true)}, 0, 0},
        {"a restored state, then a program", {state, program}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        for (const ValuesToApply& v : c.handovers) ASSERT_TRUE(rig.playing.hand_over(v));
        rig.cycle();
        EXPECT_EQ(rig.store.programs_begun, c.programs);
        EXPECT_EQ(rig.store.states_begun, c.states);
        rig.cycle();
        EXPECT_EQ(rig.store.programs_begun, c.programs) << "begun again by the next cycle";
        EXPECT_EQ(rig.store.states_begun, c.states) << "begun again by the next cycle";
    }
}

}  // namespace
}  // namespace tsv::plugin
