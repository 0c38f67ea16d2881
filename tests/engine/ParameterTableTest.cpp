// Parameter table, accessors, normalised access and the text copy rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "engine/EffectTessivar.h"
#include "parameters/ParameterEntries.h"
#include "tests/engine/EngineRig.h"

namespace {

using tsv::test::EngineRig;

// Lower bound of the parameters that must not reach 0; its exact float bits are pinned in the
// first test.
constexpr float kTiny = 1e-8f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Size must be at least 1. With 0 the call writes nothing, and building the string would run past
// the x bytes in search of a terminator. The four spare bytes lie beyond the size that the call is
// told.
std::string name_of(vx::EffectTessivar& e, int index, unsigned long size = 64) {
    std::vector<char> buffer(size + 4, 'x');
    e.get_parameter_name(index, buffer.data(), size);
    return std::string(buffer.data());
}

// Spot-checks rows across the table; the remaining indices are only required to exist. The
// "unknwn" fillers occupy slots of their own, so the named parameters around them keep their
// indices.
TEST(ParameterTable, HoldsExactlyTheNamedParametersAndFillers) {
    EngineRig rig;
    auto& e = *rig.effect;
    EXPECT_EQ(e.get_number_of_indexed_parameters(), 55);

    struct Row { int index; const char* name; int unit; float min; float max; float def; bool automatable; };
    // The default column is the table's raw entry and may lie below the minimum: Filter Order has
    // 0 with a range of 2 to 80. The value a new effect starts with comes from the default program
    // instead, as the next test shows.
    const Row rows[] = {
        {0, "Pre Delay L", 4, 0, 4, 0, true},        {3, "Delay R", 4, 0, 4, 0, true},
        {4, "Reverse L", 2, 0, 1, 0, true},          {5, "Reverse R", 2, 0, 1, 0, true},
        {6, "Feedback LL", 14, -1, 1, 0, true},      {11, "Warp R", 26, kTiny, 1, 0, true},
        {16, "Threshold L", 13, -60, 0, 0, true},    {17, "Ratio L", 25, 1, 1000, 0, true},
        {19, "unknwn", 26, 0, 1, 0.5f, true},        {24, "unknwn", 26, 0, 1, 0.5f, true},
        {26, "Sat L", 14, kTiny, 1, 0, true},        {28, "unknwn", 26, 0, 1, 0.5f, true},
        {30, "Bmp Lp End L", 14, 0, 1, 1, true},     {32, "Bmp Lp Idx L", 14, 0, 1, 0, false},
        {33, "unknwn", 26, 0, 1, 0.5f, true},        {37, "Bmp Lp Idx R", 14, 0, 1, 0, false},
        {41, "Filter Src R", 1, 0, 3, 0, true},      {42, "Filter Order", 1, 2, 80, 0, true},
        {43, "Step Time", 4, 0, 4, 1, true},         {44, "Time Constant", 26, 0, 1, 0.2f, true},
        {46, "Out", 17, 0, 1, 0, true},              {47, "unknwn", 26, 0, 1, 0.5f, true},
        {48, "unknwn", 26, 0, 1, 0.5f, true},        {52, "Fadeout", 4, 0, 4, 0, true},
        {54, "Anal Warp R", 14, kTiny, 1, 0, true},
    };
    for (const Row& r : rows) {
        // Adds the parameter index to each failure message, since the expectations below do not
        // print it.
        SCOPED_TRACE(r.index);
        const vx::ParameterInfo* info = e.get_parameter_info(r.index);
        // Must be an ASSERT: the lines after it dereference the pointer.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->name, r.name);
        EXPECT_EQ(info->unit, r.unit);
        EXPECT_TRUE(info->unit_name.empty());
        EXPECT_EQ(info->min, r.min);
        EXPECT_EQ(info->max, r.max);
        EXPECT_EQ(info->default_value, r.def);
        EXPECT_EQ(info->automatable, r.automatable);
        EXPECT_EQ(e.get_parameter_unit(r.index), r.unit);
        EXPECT_EQ(e.get_parameter_min(r.index), r.min);
        EXPECT_EQ(e.get_parameter_max(r.index), r.max);
    }
    // Compares the stored bits instead of the value, so the minimum has to be precisely the float
    // nearest to 1e-8. The copy through memcpy reads them without breaking the aliasing rules.
    std::uint32_t bits;
    std::memcpy(&bits, &e.get_parameter_info(10)->min, sizeof bits);
    EXPECT_EQ(bits, 0x322BCC77u);
    for (int i = 0; i < vx::kParameterCount; ++i) EXPECT_NE(e.get_parameter_info(i), nullptr) << i;
    EXPECT_EQ(e.get_parameter_info(vx::kParameterCount), nullptr);
    EXPECT_EQ(e.get_parameter_info(-1), nullptr);
}

// Only the lower bound is applied to the expected value, so the test also requires that no default
// program value lies above its maximum. The running value and program 0 must agree from the start.
TEST(ParameterTable, InitialValuesAreTheDefaultProgramClamped) {
    EngineRig rig;
    auto& e = *rig.effect;
    const vx::EffectTessivar::Program fresh;
    for (int i = 0; i < vx::kParameterCount; ++i) {
        const float expected = std::max(e.get_parameter_min(i), float(fresh.values[i]));
        EXPECT_EQ(e.get_parameter(i), expected) << i;
        EXPECT_EQ(e.program(0).values[i], expected) << i;
    }
    // Fixed numbers, because the loop above takes its expectations from the effect's own tables
    // and would follow a change there. These four start below their minimum and are lifted to it.
    for (int i : {26, 27, 53, 54}) EXPECT_EQ(e.get_parameter(i), kTiny) << i;
    EXPECT_EQ(e.get_parameter(2), 0.25f);
    EXPECT_EQ(e.get_parameter(42), 15.0f);
    EXPECT_EQ(e.get_parameter(32), 0.35f);
}

// NaN lands on the minimum, not on 0 or the old value: index 7 ranges from -1 to 1 and stores -1.
// Infinities go to the matching end. The clamped value, not the one passed in, is also what
// program 0 receives.
TEST(ParameterTable, SetParameterClampsIntoTheRange) {
    EngineRig rig;
    auto& e = *rig.effect;
    struct Case { int index; float value; float stored; };
    const Case cases[] = {
        {2, 10.0f, 4.0f},      {6, -3.0f, -1.0f},     {26, 0.0f, kTiny},   {17, 0.5f, 1.0f},
        {16, -45.0f, -45.0f},  {42, 81.0f, 80.0f},    {0, kInf, 4.0f},     {0, -kInf, 0.0f},
        {7, kNaN, -1.0f},      {50, kNaN, 0.0f},      {26, kNaN, kTiny},   {43, 0.1f, 0.1f},
    };
    for (const Case& c : cases) {
        e.set_parameter(c.index, c.value);
        EXPECT_EQ(e.get_parameter(c.index), c.stored) << c.index << " <- " << c.value;
        EXPECT_EQ(e.program(0).values[c.index], c.stored) << c.index;
    }
}

TEST(ParameterTable, UnknownIndicesChangeNothingAndReadFallbacks) {
    EngineRig rig;
    auto& e = *rig.effect;
    // Snapshot of the valid parameters, compared at the end to catch a write through a bad index
    // that lands on a neighbour.
    std::vector<float> before;
    for (int i = 0; i < vx::kParameterCount; ++i) before.push_back(e.get_parameter(i));
    // 55 is the first index past the table, and the smallest int catches index arithmetic that
    // would overflow.
    for (int index : {55, -1, 1000, std::numeric_limits<int>::min()}) {
        e.set_parameter(index, 0.75f);
        e.set_normal_parameter(index, 0.75f);
        EXPECT_EQ(e.get_parameter(index), 0.0f);
        EXPECT_EQ(e.get_parameter_unit(index), 0);
        EXPECT_EQ(e.get_parameter_min(index), 0.0f);
        EXPECT_EQ(e.get_parameter_max(index), 1.0f);
        EXPECT_EQ(e.get_normal_parameter(index), 0.0f);
        EXPECT_EQ(e.get_parameter_cc(index), -1);
        EXPECT_FALSE(e.get_parameter_is_automated(index));
    }
    for (int i = 0; i < vx::kParameterCount; ++i) EXPECT_EQ(e.get_parameter(i), before[i]) << i;
}

// Uses a bare effect instead of the rig, so index 2, valid elsewhere, behaves like an unknown one:
// the setters are ignored and the getters return their fallbacks.
TEST(ParameterTable, BeforeInitTheTableIsEmpty) {
    vx::EffectTessivar e;
    e.set_parameter(2, 1.0f);
    e.set_normal_parameter(2, 1.0f);
    EXPECT_EQ(e.get_parameter(2), 0.0f);
    EXPECT_EQ(e.get_parameter_info(2), nullptr);
    EXPECT_EQ(name_of(e, 2), "param-unknown");
    char unit[8];
    e.get_parameter_unit_name(2, unit, sizeof unit);
    EXPECT_STREQ(unit, "?");
    EXPECT_EQ(e.get_parameter_index_for("Delay L"), -1);
}

// The unit picks the curve from 0..1 to the range. Linear: -60 + 0.25 * 60 = -45. Fader: 0.5 cubed
// = 0.125. Indexed: 2 + 0.5 * 78 = 41, and 0.49 * 3 = 1.47 rounds to 1. A boolean turns on only
// above 0.5, so 0.5 itself stays off.
TEST(ParameterTable, NormalisedAccessFollowsTheUnit) {
    EngineRig rig;
    auto& e = *rig.effect;
    struct Case { int index; float normal; float stored; };
    const Case cases[] = {
        {4, 0.5f, 0.0f},    {4, 0.51f, 1.0f},    {50, 1.0f, 1.0f},     // boolean
        {46, 0.5f, 0.125f}, {46, 1.0f, 1.0f},                         // cubic fader
        {42, 0.5f, 41.0f},  {42, 0.0f, 2.0f},    {41, 0.49f, 1.0f},    // indexed, rounded
        {16, 0.25f, -45.0f}, {2, 0.5f, 2.0f},    {6, 0.25f, -0.5f},    // linear
        {2, 2.0f, 4.0f},    {6, kNaN, -1.0f},    {42, kNaN, 2.0f},     // clamped through set_parameter
    };
    for (const Case& c : cases) {
        e.set_normal_parameter(c.index, c.normal);
        EXPECT_EQ(e.get_parameter(c.index), c.stored) << c.index << " <- " << c.normal;
        EXPECT_EQ(e.program(0).values[c.index], c.stored) << c.index;
    }

    // The way back inverts the same curves: (41 - 2) / 78 for the indexed unit, the cube root of
    // 0.125 for the fader, which is why that one needs a tolerance.
    e.set_normal_parameter(42, 0.5f);
    EXPECT_FLOAT_EQ(e.get_normal_parameter(42), 39.0f / 78.0f);
    e.set_normal_parameter(46, 0.5f);
    EXPECT_NEAR(e.get_normal_parameter(46), 0.5f, 1e-6f);
    e.set_parameter(16, -45.0f);
    EXPECT_FLOAT_EQ(e.get_normal_parameter(16), 0.25f);
    e.set_parameter(10, 1.0f);
    EXPECT_EQ(e.get_normal_parameter(10), 1.0f);
}

// At most size - 1 characters are copied and a terminator always follows, so size 5 leaves "para"
// and size 1 an empty string.
TEST(ParameterTable, NamesFollowTheTextCopyRule) {
    EngineRig rig;
    auto& e = *rig.effect;
    EXPECT_EQ(name_of(e, 0), "Pre Delay L");
    EXPECT_EQ(name_of(e, 5), "Reverse R");
    EXPECT_EQ(name_of(e, 99), "param-unknown");
    EXPECT_EQ(name_of(e, 99, 5), "para");
    EXPECT_EQ(name_of(e, 0, 1), "");

    // The whole buffer is zero-filled, and a size of 0 leaves it alone.
    char buffer[16];
    // The x bytes make untouched positions visible: the loop below would find them if only a
    // single terminator were written.
    std::memset(buffer, 'x', sizeof buffer);
    e.get_parameter_name(2, buffer, sizeof buffer);
    for (std::size_t i = std::strlen("Delay L"); i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '\0') << i;
    std::memset(buffer, 'x', sizeof buffer);
    e.get_parameter_name(2, buffer, 0);
    EXPECT_EQ(buffer[0], 'x');

    std::memset(buffer, 'x', sizeof buffer);
    // Size 4 leaves room for three characters and the terminator; the x at position 4 proves that
    // nothing is written beyond the given size.
    e.get_effect_name(buffer, 4);
    EXPECT_STREQ(buffer, "Tes");
    EXPECT_EQ(buffer[4], 'x');
    e.get_effect_name(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Tessivar");
    e.get_product_name(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Tessivar");
    e.get_vendor_name(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Vellacor");
}

TEST(ParameterTable, UnitNamesAndDisplayTexts) {
    EngineRig rig;
    auto& e = *rig.effect;
    struct UnitCase { int index; const char* text; };
    // An empty text belongs to a known parameter whose unit has no label, whereas "?" marks an
    // index outside the table.
    for (const UnitCase& c : {UnitCase{2, "s"}, UnitCase{46, "amp"}, UnitCase{16, ""}, UnitCase{42, ""},
                              UnitCase{99, "?"}}) {
        char buffer[8];
        std::memset(buffer, 'x', sizeof buffer);
        e.get_parameter_unit_name(c.index, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.text) << c.index;
    }

    struct DisplayCase { int index; float value; unsigned long size; const char* text; };
    // Values are shown with two decimals and then cut by the text copy rule: "50.00" in 3 bytes
    // becomes "50".
    const DisplayCase cases[] = {
        {17, 50.0f, 16, "50.00"}, {17, 50.0f, 3, "50"}, {2, 0.25f, 16, "0.25"},
        {16, -45.0f, 16, "-45.00"}, {6, -0.7f, 16, "-0.70"},
    };
    for (const DisplayCase& c : cases) {
        // The display call takes no value and formats the stored one, so it has to be set first.
        e.set_parameter(c.index, c.value);
        char buffer[16];
        e.get_parameter_display(c.index, buffer, c.size);
        EXPECT_STREQ(buffer, c.text) << c.index;
    }
    char buffer[16];
    // An unknown index reads as 0 and is formatted like any other value.
    e.get_parameter_display(99, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "0.00");
}

// The comparison is case-sensitive, and a name shared by several entries gives the lowest index:
// "unknwn" is found at 19, so the later fillers cannot be reached by name. A null name gives -1.
TEST(ParameterTable, LookupByNameIsExactAndFindsTheFirst) {
    EngineRig rig;
    auto& e = *rig.effect;
    EXPECT_EQ(e.get_parameter_index_for("Reverse L"), 4);
    EXPECT_EQ(e.get_parameter_index_for("Reverse R"), 5);
    EXPECT_EQ(e.get_parameter_index_for("unknwn"), 19);
    EXPECT_EQ(e.get_parameter_index_for("reverse l"), -1);
    EXPECT_EQ(e.get_parameter_index_for("Anal Warp R"), 54);
    EXPECT_EQ(e.get_parameter_index_for(""), -1);
    EXPECT_EQ(e.get_parameter_index_for(nullptr), -1);
}

// Being automated is separate from the table's automatable flag: index 0 is automatable but
// answers false here, while index 32 is not automatable and answers true.
TEST(ParameterTable, AutomationFlagsAndConstantAnswers) {
    EngineRig rig;
    auto& e = *rig.effect;
    EXPECT_FALSE(e.get_parameter_is_automated(0));
    EXPECT_TRUE(e.get_parameter_is_automated(1));
    EXPECT_TRUE(e.get_parameter_is_automated(32));
    EXPECT_TRUE(e.get_parameter_is_automated(54));
    EXPECT_EQ(e.get_version(), 1.0f);
    EXPECT_EQ(e.get_vendor_version(), 256);
    EXPECT_EQ(e.get_sync_duration(), 1.0f);
    EXPECT_EQ(e.get_cc_index(7), -1);
    EXPECT_EQ(e.get_parameter_cc(3), -1);
    EXPECT_EQ(e.set_midi_learn_target(12), 0);
    EXPECT_EQ(e.get_midi_learn_target(), 12);
    vx::GenericMidiEvent<int> event;
    std::list<vx::ParamMessage<int>> messages;
    EXPECT_EQ(e.process_midi(event, messages), 0);
    EXPECT_TRUE(messages.empty());
    // Starts at a known address, so the check below can tell that the call left the pointer alone
    // as well as returning 0.
    void* chunk = &event;
    EXPECT_EQ(e.get_as_chunk(&chunk, true), 0);
    EXPECT_EQ(chunk, &event);
    EXPECT_EQ(e.set_from_chunk(nullptr, 0, false), 0);
}

// The outputs start at 9, a value absent from the input, so both a copy of the input and a cleared
// buffer would show up after the throw.
TEST(ParameterTable, MonoProcessingThrowsAndTouchesNothing) {
    EngineRig rig;
    auto& e = *rig.effect;
    float in[4] = {1, 2, 3, 4};
    float out[4] = {9, 9, 9, 9};
    // The cast gives the input the type const float*, which selects the single-channel overload
    // over the one taking arrays of channel pointers.
    EXPECT_THROW(e.process_audio(static_cast<const float*>(in), out, 4, 1), std::exception);
    for (float v : out) EXPECT_EQ(v, 9.0f);
}

}  // namespace
