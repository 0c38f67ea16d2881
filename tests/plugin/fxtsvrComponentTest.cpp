// The component as a host sees it after opening: channel configuration,
// version, published parameters and their descriptions, the entry's statuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "parameters/ParameterEntries.h"
#include "platform/au/ComponentInstanceRecord.h"
#include "platform/au/RefString.h"
#include "tests/plugin/ComponentTestHost.h"

using namespace au;
using tsv::test::ComponentTestHost;

namespace {

// SetUp() has already opened and initialised an instance before a test on this fixture runs, and a
// fatal failure there keeps the test body from running. The bodies can therefore use host and
// engine() at once. Tests that need another channel layout or raw entry calls build their own host
// or record instead.
class ComponentTest : public ComponentTestHost {};

// One row of the table: the channel counts to configure and the status initialize() must then
// return.
struct Pair {
    std::uint32_t ins, outs;
    OSStatus expected;
};

class ChannelPairTest : public ::testing::TestWithParam<Pair> {};

// An unsupported layout is refused late. configure() accepts it with noErr, 2 in / 3 out included,
// and only initialize() returns the format error, so a host has to check both.
TEST_P(ChannelPairTest, InitialisesOnlyStereoToStereo) {
    const Pair p = GetParam();
    // The other fixtures get this from open(). This test makes its own ComponentHost, so it
    // registers the bundle itself before opening.
    REGISTER_BUNDLE(tsv::test::TestBundle::folder());
    ComponentHost host(fxtsvrEntry, kFxtsvrDescription);
    ASSERT_EQ(host.open(), noErr);
    ASSERT_EQ(host.configure(44100.0, 512, p.ins, p.outs), noErr);
    EXPECT_EQ(host.initialize(), p.expected) << p.ins << " in, " << p.outs << " out";
}

INSTANTIATE_TEST_SUITE_P(Pairs, ChannelPairTest,
                         ::testing::Values(Pair{2, 2, noErr}, Pair{1, 1, kAudioUnitErr_FormatNotSupported},
                                           Pair{1, 2, kAudioUnitErr_FormatNotSupported},
                                           Pair{2, 1, kAudioUnitErr_FormatNotSupported},
                                           Pair{3, 3, kAudioUnitErr_FormatNotSupported},
                                           Pair{2, 3, kAudioUnitErr_FormatNotSupported}),
                         [](const auto& info) {
                             // Pair{1, 2} becomes "1in2out". The suite needs unique names, so the
                             // same pair may not be listed twice.
                             return std::to_string(info.param.ins) + "in" + std::to_string(info.param.outs) + "out";
                         });

TEST_F(ComponentTest, AnswersVersionChannelsLatencyAndNoTail) {
    ComponentParameters p;
    p.what = ComponentSelector::Version;
    // The version is the return value of the call itself, not a status, so it is compared with a
    // number and not with noErr.
    EXPECT_EQ(host->call(p), 0x00010000);

    // There is room for two entries, but the size must come back as that of one: 2 in / 2 out is
    // the whole list.
    AUChannelInfo pairs[2] = {};
    std::uint32_t size = sizeof pairs;
    ASSERT_EQ(host->get_property(kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global, 0, pairs, size),
              noErr);
    ASSERT_EQ(size, sizeof(AUChannelInfo));
    EXPECT_EQ(pairs[0].inChannels, 2);
    EXPECT_EQ(pairs[0].outChannels, 2);

    // Starting from -1 shows that the 0.0 was really written by the call.
    double latency = -1.0;
    size = sizeof latency;
    ASSERT_EQ(host->get_property(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0, &latency, size), noErr);
    EXPECT_EQ(latency, 0.0);
    // Having no tail is told by refusing the property, not by answering a tail of zero.
    bool writable = false;
    EXPECT_EQ(host->get_property_info(kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, size, writable),
              kAudioUnitErr_InvalidProperty);
}

TEST_F(ComponentTest, PublishesTheDefaultProgramsValues) {
    ASSERT_EQ(host->parameter_count(), 55u);
    for (std::uint32_t i = 0; i < vx::kParameterCount; ++i) EXPECT_EQ(parameter(i), engine().get_parameter(int(i))) << "parameter " << i;
    EXPECT_EQ(parameter(2), 0.25f);
    EXPECT_EQ(parameter(42), 15.0f);
    EXPECT_EQ(parameter(26), engine().get_parameter_min(26)) << "Sat L starts clamped to its minimum";
    float v = 0.0f;
    // Ids start at 0, so the count itself is the first id out of range.
    EXPECT_EQ(host->get_parameter(vx::kParameterCount, v), kAudioUnitErr_InvalidParameter);
}

TEST_F(ComponentTest, DescribesParameterZero) {
    ASSERT_EQ(host->set_parameter(0, 1.5f), noErr);
    ASSERT_EQ(render(64), noErr);  // the render pushes the host's value into the engine

    AudioUnitParameterInfo info{};
    std::uint32_t size = sizeof info;
    ASSERT_EQ(host->get_property(kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, 0, &info, size), noErr);
    EXPECT_EQ(info.flags, 0xC8000010u);
    EXPECT_STREQ(info.name, "Pre Delay L");
    ASSERT_NE(info.cfNameString, nullptr);
    EXPECT_EQ(info.cfNameString->str(), "Pre Delay L");
    EXPECT_EQ(info.cfNameString->RetainCount(), 1) << "the caller owns the one reference";
    // This gives up the only reference, so it has to come after the last use of the string.
    info.cfNameString->Release();
    EXPECT_EQ(info.unit, kAudioUnitParameterUnit_LinearGain);
    EXPECT_EQ(info.minValue, 0.0f);
    EXPECT_EQ(info.maxValue, 4.0f);
    EXPECT_EQ(info.defaultValue, 1.5f) << "the default is the current value";
}

// Expected values come from the engine and not from a table, so a renamed parameter or a changed
// range needs no edit here.
TEST_F(ComponentTest, DescribesEveryParameterByItsEngineName) {
    for (std::uint32_t id = 0; id < vx::kParameterCount; ++id) {
        ComponentHost::ParameterDescription d;
        ASSERT_EQ(host->get_parameter_info(id, d), noErr);
        char name[64] = {};
        engine().get_parameter_name(int(id), name, sizeof name);
        EXPECT_EQ(d.name, name);
        EXPECT_EQ(d.unit, kAudioUnitParameterUnit_LinearGain) << "every parameter reports linear gain";
        EXPECT_EQ(d.minValue, engine().get_parameter_min(int(id)));
        EXPECT_EQ(d.maxValue, engine().get_parameter_max(int(id)));
    }
}

TEST_F(ComponentTest, RefusesUnknownParameterDescriptions) {
    struct Case {
        AudioUnitScope scope;
        AudioUnitElement id;
    };
    // 55 is the first id past the end, and 0xFFFFFFFF would turn into -1 in a signed int and slip
    // past a check of the upper bound alone. The last two ids are valid ones, so there the scope
    // alone causes the refusal.
    for (const Case& c : {Case{kAudioUnitScope_Global, 55}, Case{kAudioUnitScope_Global, 0xFFFFFFFF},
                          Case{kAudioUnitScope_Input, 0}, Case{kAudioUnitScope_Output, 3}}) {
        AudioUnitParameterInfo info{};
        info.cfNameString = nullptr;
        std::uint32_t size = sizeof info;
        EXPECT_EQ(host->get_property(kAudioUnitProperty_ParameterInfo, c.scope, c.id, &info, size),
                  kAudioUnitErr_InvalidParameter)
            << "scope " << c.scope << " id " << c.id;
        EXPECT_EQ(info.cfNameString, nullptr) << "nothing to release";
    }
}

TEST_F(ComponentTest, HasNoParameterValueStrings) {
    // Id 38 is a valid parameter, so it is the property that is refused and not the id.
    std::uint32_t size = 0;
    bool writable = false;
    EXPECT_EQ(host->get_property_info(kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global, 38, size,
                                      writable),
              kAudioUnitErr_InvalidProperty);
}

// Calls the entry directly to follow record.component through its life: a request before Open is
// refused, Open fills the record, a second Open is refused, and Close still succeeds after that
// and leaves the pointer null. The same p serves each call, with only the selector changed.
TEST(ComponentEntryTest, RefusesRequestsWithoutAComponent) {
    REGISTER_BUNDLE(tsv::test::TestBundle::folder());
    ComponentInstanceRecord record(kFxtsvrDescription);
    ComponentParameters p;
    p.what = ComponentSelector::Initialize;
    EXPECT_EQ(fxtsvrEntry(&p, &record), kAudio_ParamError);
    EXPECT_EQ(fxtsvrEntry(nullptr, &record), kAudio_ParamError);
    p.what = ComponentSelector::Open;
    ASSERT_EQ(fxtsvrEntry(&p, &record), noErr);
    EXPECT_EQ(fxtsvrEntry(&p, &record), kAudio_ParamError) << "a second open of the same storage";
    p.what = ComponentSelector::Close;
    ASSERT_EQ(fxtsvrEntry(&p, &record), noErr);
    EXPECT_EQ(record.component, nullptr);
}

}  // namespace
