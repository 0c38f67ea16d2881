// The component layer under a minimal unit, driven through ComponentHost:
// rendering with the pull callback, sample-accurate scheduled events,
// properties and listeners, parameters and the saved state.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/au/AUBase.h"
#include "platform/au/ComponentHost.h"
#include "platform/au/ComponentInstanceRecord.h"
#include "platform/au/PropertyListCodec.h"

using namespace au;

namespace {

// out = in x parameter 0, applied per scheduled slice.
class GainUnit : public AUBase {
public:
    // The elements are created first because the next two lines already work on the global one. Of
    // the three parameters only 0 affects the sound; 1 and 2 give the event and state tests
    // something to set. A gain of 1 passes the input through unchanged until a test sets another.
    explicit GainUnit(ComponentInstanceRecord* instance) : AUBase(instance, 1, 1) {
        CreateElements();
        Globals()->UseIndexedParameters(3);
        Globals()->SetParameter(0, 1.0f);
    }

    // Pulls the input, then processes the block in one of two ways that both end in
    // ProcessScheduledSlice: cut into slices at the scheduled events, or as a single slice when
    // there are none.
    OSStatus Render(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& ts, std::uint32_t frames) override {
        // Counted before anything can fail, so 0 proves that a refused request never got as far as
        // the unit.
        ++renders;
        // The pull has to come before the processing, which reads the input's buffer list.
        OSStatus s = GetInput(0)->PullInput(flags, ts, 0, frames);
        if (s != noErr) return s;
        if (HasScheduledParameters()) return ProcessForScheduledParams(frames, nullptr);
        ProcessScheduledSlice(nullptr, 0, frames, frames);
        return noErr;
    }

    // Handles the frames from start up to, but not including, start + frames. The gain is read
    // once per slice, so a scheduled value takes effect exactly where its slice begins.
    void ProcessScheduledSlice(void*, std::uint32_t start, std::uint32_t frames, std::uint32_t) override {
        const float gain = Globals()->GetParameter(0);
        const AudioBufferList& in = GetInput(0)->GetBufferList();
        AudioBufferList& out = GetOutput(0)->GetBufferList();
        // Counts the output's buffers but also indexes the input's, so the input needs at least as
        // many. The fixture configures two channels on each side.
        for (std::uint32_t b = 0; b < out.numberBuffers; ++b) {
            const auto* src = static_cast<const float*>(in.buffers[b].data);
            auto* dst = static_cast<float*>(out.buffers[b].data);
            // Both buffers hold the whole block, so f is a position in the block and not in the
            // slice.
            for (std::uint32_t f = start; f < start + frames; ++f) dst[f] = src[f] * gain;
        }
    }

    int renders = 0;
};

// The subtype matters for saved states too: one that carries another subtype is refused.
ComponentDescription kGainDescription{FourCharCode("aufx"), FourCharCode("gain"), FourCharCode("Test"), 0, 0};

// Open builds the unit and hands it to the instance record, which owns it; the other selectors go
// to the common dispatch. Each Open makes a new unit with its constructor's values.
OSStatus gainEntry(ComponentParameters* p, ComponentInstanceRecord* instance) {
    if (p->what == ComponentSelector::Open) {
        instance->component = std::make_unique<GainUnit>(instance);
        return noErr;
    }
    return AUBase::ComponentEntryDispatch(p, instance);
}

// Refuses every selector, Open included, so a host built on it can't be opened.
OSStatus refusingEntry(ComponentParameters*, ComponentInstanceRecord*) { return kAudioUnitErr_FailedInitialization; }

class ComponentLayerTest : public ::testing::Test {
protected:
    // The format and frame limit are set before initialize, because the limit can't be changed to
    // another value afterwards. A fatal failure here keeps the test body from running.
    void SetUp() override {
        ASSERT_EQ(host.open(), noErr);
        // 256 is the most frames one render may ask for; the tests below use 256 and 257 as the
        // two sides of that limit.
        ASSERT_EQ(host.configure(48000.0, 256, 2, 2), noErr);
        ASSERT_EQ(host.initialize(), noErr);
    }

    OSStatus render(std::uint32_t frames) {
        // An input of all ones makes each output sample equal to the gain applied to it. The
        // output starts at -1, a gain no test uses, so a frame left unwritten shows up.
        in.assign(2, std::vector<float>(frames, 1.0f));
        out.assign(2, std::vector<float>(frames, -1.0f));
        const float* ip[2] = {in[0].data(), in[1].data()};
        float* op[2] = {out[0].data(), out[1].data()};
        return host.render(ip, op, frames);
    }

    // The cast holds because gainEntry creates nothing but GainUnit. The host must be open, as the
    // component is dereferenced.
    GainUnit& unit() { return static_cast<GainUnit&>(*host.instance()->component); }

    ComponentHost host{gainEntry, kGainDescription};
    std::vector<std::vector<float>> in, out;
};

// ---- rendering ----------------------------------------------------------------------------

TEST_F(ComponentLayerTest, RendersThroughThePullCallback) {
    ASSERT_EQ(host.set_parameter(0, 0.5f), noErr);
    ASSERT_EQ(render(256), noErr);
    for (int c = 0; c < 2; ++c)
        for (float v : out[c]) ASSERT_EQ(v, 0.5f);
    // The host's clock moves on by the number of frames rendered.
    EXPECT_EQ(host.sample_time(), 256.0);
}

TEST_F(ComponentLayerTest, ScheduledEventsTakeEffectAtTheirFrame) {
    // Given out of order; applied in offset order.
    const AudioUnitParameterEvent events[] = {
        {kAudioUnitScope_Global, 0, 0, 200, 3.0f},
        {kAudioUnitScope_Global, 0, 0, 50, 2.0f},
        {kAudioUnitScope_Global, 0, 0, 50, 4.0f},  // same frame: the later one wins
    };
    ASSERT_EQ(host.schedule_parameters(events, 3), noErr);
    ASSERT_EQ(render(256), noErr);
    for (int f = 0; f < 256; ++f) {
        // Frames 0 to 49 keep the starting gain 1, 50 to 199 have 4 and 200 to 255 have 3. The 2
        // scheduled first for frame 50 must never be heard.
        const float expected = f < 50 ? 1.0f : f < 200 ? 4.0f : 3.0f;
        ASSERT_EQ(out[0][f], expected) << "frame " << f;
        ASSERT_EQ(out[1][f], expected) << "frame " << f;
    }
    ASSERT_EQ(render(16), noErr);
    EXPECT_EQ(out[0][0], 3.0f) << "the events were consumed, the last value stays";
}

TEST_F(ComponentLayerTest, RefusesBadRenderRequests) {
    EXPECT_EQ(render(257), kAudioUnitErr_TooManyFramesToProcess);
    EXPECT_EQ(render(0), kAudio_ParamError);
    ASSERT_EQ(host.uninitialize(), noErr);
    EXPECT_EQ(render(16), kAudioUnitErr_Uninitialized);
    // Uninitialising doesn't destroy the unit, so its counter can still be read.
    EXPECT_EQ(unit().renders, 0);
}

TEST_F(ComponentLayerTest, RefusesMoreEventsThanOneCallHolds) {
    std::vector<AudioUnitParameterEvent> events(kMaxScheduledParameterEvents, {kAudioUnitScope_Global, 0, 1, 0, 1.0f});
    ASSERT_EQ(host.schedule_parameters(events.data(), kMaxScheduledParameterEvents), noErr);
    // The limit applies to all events waiting for the next render, not to a single call: with no
    // render in between, one more finds the list full.
    EXPECT_EQ(host.schedule_parameter(1, 1.0f, 0), kAudio_ParamError);
    EXPECT_EQ(host.schedule_parameters(nullptr, 1), kAudio_ParamError);
}

TEST_F(ComponentLayerTest, AnswersItsOwnBuffersWhenTheCallerHasNone) {
    // A raw render request whose buffers carry no data: the unit points them at its own.
    AudioBufferList list{};
    list.numberBuffers = 2;
    // One channel, no bytes, no data. The unit has to fill in both the pointer and the size.
    list.buffers[0] = {1, 0, nullptr};
    list.buffers[1] = {1, 0, nullptr};
    AudioUnitRenderActionFlags flags = 0;
    AudioTimeStamp ts{0, 0, 0};
    ComponentParameters p;
    p.what = ComponentSelector::Render;
    p.actionFlags = &flags;
    p.timeStamp = &ts;
    p.frames = 64;
    p.ioData = &list;
    // Goes through host.call because host.render takes the caller's own channel pointers.
    ASSERT_EQ(host.call(p), noErr);
    ASSERT_NE(list.buffers[0].data, nullptr);
    ASSERT_NE(list.buffers[1].data, list.buffers[0].data);
    // 64 frames of 4-byte floats, 256 bytes for each channel.
    EXPECT_EQ(list.buffers[0].dataByteSize, 64u * 4u);

    std::vector<float> room(64);
    // The first call left a pointer here, so it is cleared again to get one null and one non-null
    // buffer.
    list.buffers[0].data = nullptr;  // mixed null and non-null buffers
    list.buffers[1].data = room.data();
    EXPECT_EQ(host.call(p), kAudio_ParamError);
    // A single buffer can't be a mixture, so this refusal comes from the count.
    list.numberBuffers = 1;
    EXPECT_EQ(host.call(p), kAudio_ParamError) << "one buffer for a two-buffer output";
}

// ---- properties and parameters -------------------------------------------------------------

void count_calls(void* refCon, ComponentInstanceRecord*, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
    // refCon is the int that the test registered along with this function.
    ++*static_cast<int*>(refCon);
}

TEST_F(ComponentLayerTest, ListenersHearSuccessfulSetsOnly) {
    int calls = 0;
    ASSERT_EQ(host.add_property_listener(kAudioUnitProperty_MaximumFramesPerSlice, count_calls, &calls), noErr);
    // The same value as configured in SetUp. It is accepted although the unit is initialised, and
    // listeners are told even though nothing changes.
    std::uint32_t frames = 256;
    ASSERT_EQ(host.set_property(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames, 4),
              noErr);
    EXPECT_EQ(calls, 1);
    frames = 512;  // refused while initialised
    EXPECT_EQ(host.set_property(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames, 4),
              kAudioUnitErr_Initialized);
    EXPECT_EQ(calls, 1);
    // Removal names the same property, function and refCon as the registration.
    ASSERT_EQ(host.remove_property_listener(kAudioUnitProperty_MaximumFramesPerSlice, count_calls, &calls), noErr);
    ASSERT_EQ(host.uninitialize(), noErr);
    // The 512 refused above is accepted now, so the unchanged count shows that the listener is
    // gone.
    ASSERT_EQ(host.set_property(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames, 4),
              noErr);
    EXPECT_EQ(calls, 1);
}

TEST_F(ComponentLayerTest, RefusesBadPropertyRequests) {
    struct Case {
        const char* what;
        AudioUnitPropertyID id;
        AudioUnitScope scope;
        AudioUnitElement element;
        OSStatus expected;
    };
    const Case cases[] = {
        {"unknown property", 99999, kAudioUnitScope_Global, 0, kAudioUnitErr_InvalidProperty},
        {"unknown scope", kAudioUnitProperty_StreamFormat, 7, 0, kAudioUnitErr_InvalidScope},
        {"missing element", kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 3, kAudioUnitErr_InvalidElement},
        {"format of the global scope", kAudioUnitProperty_StreamFormat, kAudioUnitScope_Global, 0,
         kAudioUnitErr_InvalidScope},
        {"no value strings", kAudioUnitProperty_ParameterValueStrings, kAudioUnitScope_Global, 0,
         kAudioUnitErr_InvalidProperty},
        {"no tail", kAudioUnitProperty_TailTime, kAudioUnitScope_Global, 0, kAudioUnitErr_InvalidProperty},
    };
    for (const Case& c : cases) {
        std::uint32_t size = 0;
        bool writable = false;
        EXPECT_EQ(host.get_property_info(c.id, c.scope, c.element, size, writable), c.expected) << c.what;
    }

    StreamFormat format{};
    // One byte too small for the format; the request is refused rather than answered in part.
    std::uint32_t small = sizeof format - 1;
    EXPECT_EQ(host.get_property(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &format, small),
              kAudioUnitErr_InvalidPropertyValue);
    // Uninitialised first, so that being initialised can't be the reason for the refusals below.
    ASSERT_EQ(host.uninitialize(), noErr);
    StreamFormat integer = MakeCanonicalFormat(48000.0, 2);
    // Assigning the flags drops the float flag of the canonical format, which turns it into 16-bit
    // integer samples.
    integer.formatFlags = kAudioFormatFlagIsNonInterleaved;
    integer.bitsPerChannel = 16;
    EXPECT_EQ(host.set_stream_format(kAudioUnitScope_Output, 0, integer), kAudioUnitErr_FormatNotSupported);
    EXPECT_EQ(host.set_stream_format(kAudioUnitScope_Output, 0, MakeCanonicalFormat(0.0, 2)),
              kAudioUnitErr_FormatNotSupported);
    // Without interleaving each channel takes a buffer of its own, so this is one channel more
    // than a buffer list can hold.
    EXPECT_EQ(host.set_stream_format(kAudioUnitScope_Output, 0, MakeCanonicalFormat(48000.0, kMaxBuffersPerList + 1)),
              kAudioUnitErr_FormatNotSupported);
    EXPECT_EQ(host.set_property(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, nullptr, sizeof format),
              kAudioUnitErr_InvalidPropertyValue);
}

TEST_F(ComponentLayerTest, PublishesTheParameterList) {
    EXPECT_EQ(host.parameter_count(), 3u);
    // Filled with 99, which is no valid ID here, so a slot left unwritten shows.
    std::vector<AudioUnitParameterID> ids(3, 99);
    std::uint32_t size = 3 * sizeof(AudioUnitParameterID);
    ASSERT_EQ(host.get_property(kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, ids.data(), size), noErr);
    EXPECT_EQ(ids, (std::vector<AudioUnitParameterID>{0, 1, 2}));

    float v = 0.0f;
    // The IDs run from 0 to 2, so 3 is the first one outside.
    EXPECT_EQ(host.get_parameter(3, v), kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(host.set_parameter(0, 1.0f, kAudioUnitScope_Output, 5), kAudioUnitErr_InvalidElement);
    EXPECT_EQ(host.set_parameter(0, 1.0f, 9, 0), kAudioUnitErr_InvalidScope);
}

// ---- saved state ---------------------------------------------------------------------------

TEST_F(ComponentLayerTest, StateRoundTripsThroughBytes) {
    ASSERT_EQ(host.set_parameter(0, 0.25f), noErr);
    ASSERT_EQ(host.set_parameter(2, -7.5f), noErr);
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(host.save_state_bytes(bytes), noErr);
    // Both values are moved away from the saved ones; otherwise a restore that did nothing would
    // pass.
    ASSERT_EQ(host.set_parameter(0, 9.0f), noErr);
    ASSERT_EQ(host.set_parameter(2, 9.0f), noErr);
    ASSERT_EQ(host.restore_state_bytes(bytes.data(), bytes.size()), noErr);
    float a = 0, b = 0;
    ASSERT_EQ(host.get_parameter(0, a), noErr);
    ASSERT_EQ(host.get_parameter(2, b), noErr);
    // Exact comparison works because 0.25 and -7.5 have exact float forms.
    EXPECT_EQ(a, 0.25f);
    EXPECT_EQ(b, -7.5f);
}

// The good state holds 0.75 for parameter 1 while the unit is set to 0.5. Each refused state must
// leave the 0.5 alone, and the good one at the end must bring back 0.75.
TEST_F(ComponentLayerTest, BadStateChangesNothing) {
    ASSERT_EQ(host.set_parameter(1, 0.75f), noErr);
    PropertyDictionary good;
    ASSERT_EQ(host.save_state(good), noErr);
    ASSERT_TRUE(good.find("data") && good.find("data")->is_data());
    const std::vector<std::uint8_t> data = good.find("data")->data();
    const std::vector<std::uint8_t> cut(data.begin(), data.end() - 3);

    // with and without each change one key in a copy of the good state, so a refusal can only come
    // from that key.
    auto with = [&](const char* key, PropertyValue v) {
        PropertyDictionary d = good;
        d.set(key, std::move(v));
        return d;
    };
    auto without = [&](const char* key) {
        PropertyDictionary d = good;
        d.erase(key);
        return d;
    };
    struct Case {
        const char* what;
        PropertyDictionary state;
    };
    std::vector<std::uint8_t> extra = data;
    extra.push_back(0);
    const Case cases[] = {
        {"no version", without("version")},
        {"version is text", with("version", PropertyValue("0"))},
        {"version 1", with("version", PropertyValue(1.0))},
        {"another subtype", with("subtype", PropertyValue(double(FourCharCode("othr"))))},
        {"data is text", with("data", PropertyValue("data"))},
        {"data cut short", with("data", PropertyValue(cut))},
        {"data with a trailing byte", with("data", PropertyValue(extra))},
    };
    ASSERT_EQ(host.set_parameter(1, 0.5f), noErr);
    for (const Case& c : cases) {
        EXPECT_EQ(host.restore_state(c.state), kAudioUnitErr_InvalidPropertyValue) << c.what;
        float v = 0.0f;
        ASSERT_EQ(host.get_parameter(1, v), noErr);
        EXPECT_EQ(v, 0.5f) << c.what;
    }
    const std::uint8_t garbage[] = {1, 2, 3};
    // The same refusal by way of the byte form, where the input can't even be decoded.
    EXPECT_EQ(host.restore_state_bytes(garbage, sizeof garbage), kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(host.restore_state_bytes(nullptr, 0), kAudioUnitErr_InvalidPropertyValue);

    EXPECT_EQ(host.restore_state(without("data")), noErr) << "a state without parameters restores nothing";
    EXPECT_EQ(host.restore_state(good), noErr);
    float v = 0.0f;
    ASSERT_EQ(host.get_parameter(1, v), noErr);
    EXPECT_EQ(v, 0.75f);
}

// ---- the host itself --------------------------------------------------------------------------

TEST(ComponentHostTest, AFailedOpenLeavesTheHostClosed) {
    ComponentHost host(refusingEntry);
    EXPECT_EQ(host.open(), kAudioUnitErr_FailedInitialization);
    EXPECT_FALSE(host.is_open());
    // A closed host answers with kAudio_ParamError, while closing it again counts as success.
    EXPECT_EQ(host.initialize(), kAudio_ParamError);
    float v = 0.0f;
    EXPECT_EQ(host.get_parameter(0, v), kAudio_ParamError);
    EXPECT_EQ(host.close(), noErr);
}

TEST(ComponentHostTest, CloseAndReopen) {
    ComponentHost host(gainEntry);
    ASSERT_EQ(host.open(), noErr);
    // Works without configure, on the host's default settings.
    ASSERT_EQ(host.initialize(), noErr);
    ASSERT_EQ(host.set_parameter(0, 0.5f), noErr);
    // Closed while still initialised; the host needs no uninitialize call first.
    ASSERT_EQ(host.close(), noErr);
    EXPECT_FALSE(host.is_open());
    ASSERT_EQ(host.open(), noErr);
    float v = 0.0f;
    ASSERT_EQ(host.get_parameter(0, v), noErr);
    EXPECT_EQ(v, 1.0f) << "a fresh component";
}

}  // namespace
