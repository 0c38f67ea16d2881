// The two-channel effect base, driven as a host drives it: through an entry
// function and ComponentHost. A probe effect's kernels record what they get.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "platform/au/AUBase.h"
#include "platform/au/ComponentHost.h"
#include "platform/au/ComponentInstanceRecord.h"
#include "plugin/AU2chEffectBase.h"

using namespace au;

namespace {

// Checks channel matching, kernel dispatch, silence and tail, bypass, in-place rendering and
// scheduled parameters by rendering through a host and then reading what the kernels logged. A
// test's settings go into g_config, which the entry function reads when the host opens the
// component, so they must be in place before that. After opening come the formats, then
// initialisation, which makes the kernels, then rendering. The probe kernels double their input,
// so processed samples can be told from copied ones. Their logs live and die with them:
// uninitialising drops the kernels and whatever they recorded.
struct ProbeConfig {
    std::vector<AUChannelInfo> pairs;  // empty: no published list
    double tailSeconds = 0.0;
    bool inPlace = false;
    bool published = true;
    bool kernelClaimsSound = false;  // the kernel clears ioSilence even for silent input
};

// The two call counters tell which entry point was used. Silence, frames, inputs, outputs and
// parameter0 gain one entry for a call of either kind, so the same index means the same call in
// all five; strides grows in Process alone. The stored pointers are for comparing addresses, not
// for reading samples later.
struct KernelLog {
    int process = 0;
    int stereo = 0;
    int resets = 0;
    std::vector<bool> silence;              // ioSilence as each call received it
    std::vector<unsigned long> frames;      // frames of each call
    std::vector<unsigned long> strides;     // stride of each Process call
    std::vector<const float*> inputs;       // first input pointer of each call
    std::vector<const float*> outputs;      // first output pointer of each call
    std::vector<float> parameter0;          // global parameter 0 at each call
};

class ProbeEffect;

// Stands in for real signal processing: sound comes out at twice the input and silence as zeros.
// With claimsSound_ set it also denies silence on return, to show that the kernel has the last
// word on the output flag.
class ProbeKernel : public AU2chKernelBase {
public:
    ProbeKernel(AU2chEffectBase* owner, bool claimsSound) : AU2chKernelBase(owner), claimsSound_(claimsSound) {}
    KernelLog log;

    // Only counts; the rest of the log stays, so calls made before a reset can still be checked
    // after it.
    void Reset() override { ++log.resets; }

    // ioSilence works both ways: on entry it says whether the input counts as silent, on return
    // whether the output does. Frame f sits at f * stride, so with stride 2 a kernel that starts
    // at sample 1 touches samples 1, 3, 5 and leaves the neighbour channel alone.
    void Process(const float* in, float* out, unsigned long frames, unsigned long stride, bool& ioSilence) override {
        ++log.process;
        // Must come before ioSilence is changed below, or the log would hold the kernel's answer
        // instead of what it was given.
        record(in, out, frames, ioSilence);
        log.strides.push_back(stride);
        for (unsigned long f = 0; f < frames; ++f) out[f * stride] = ioSilence ? 0.0f : 2.0f * in[f * stride];
        if (claimsSound_) ioSilence = false;
    }

    void ProcessStereo(const float* inL, const float* inR, float* outL, float* outR, unsigned long frames,
                       bool& ioSilence) override {
        ++log.stereo;
        record(inL, outL, frames, ioSilence);
        // Frame f is read before it is written and no later frame depends on it, so this also
        // works when outL is inL and outR is inR, as in the in-place tests.
        for (unsigned long f = 0; f < frames; ++f) {
            outL[f] = ioSilence ? 0.0f : 2.0f * inL[f];
            outR[f] = ioSilence ? 0.0f : 2.0f * inR[f];
        }
        if (claimsSound_) ioSilence = false;
    }

private:
    // Shared by both entry points so that their logs line up. For a stereo call it gets the left
    // pointers only.
    void record(const float* in, float* out, unsigned long frames, bool silence) {
        log.silence.push_back(silence);
        log.frames.push_back(frames);
        log.inputs.push_back(in);
        log.outputs.push_back(out);
        // Read at the moment of the call, not after rendering, so a call cut into slices shows the
        // value in force for each slice.
        log.parameter0.push_back(static_cast<AUBase*>(owner)->Globals()->GetParameter(0));
    }
    bool claimsSound_;
};

// Exposes the base's kernels to the tests and answers its questions from a ProbeConfig. It keeps
// its own copy, so changing g_config later does not affect an effect that is already open.
class ProbeEffect : public AU2chEffectBase {
public:
    // The base takes inPlace from the argument because config_ is not yet built at that point. The
    // elements are created before Globals() is used, and two indexed parameters give the tests IDs
    // 0 and 1.
    ProbeEffect(ComponentInstanceRecord* instance, const ProbeConfig& config)
        : AU2chEffectBase(instance, config.inPlace), config_(config) {
        CreateElements();
        Globals()->UseIndexedParameters(2);
        parametersPublished = config.published;
    }

    std::unique_ptr<AU2chKernelBase> NewKernel() override {
        return std::make_unique<ProbeKernel>(this, config_.kernelClaimsSound);
    }
    double GetTailTime() override { return config_.tailSeconds; }
    // Returns the number of pairs and, if asked, a pointer to them. The pointer leads into
    // config_, so it holds as long as the effect does. An empty list gives null and 0, which
    // stands for no published list.
    std::uint32_t SupportedNumChannels(const AUChannelInfo** outInfo) override {
        if (outInfo) *outInfo = config_.pairs.empty() ? nullptr : config_.pairs.data();
        return static_cast<std::uint32_t>(config_.pairs.size());
    }

    // The cast holds because NewKernel makes nothing but ProbeKernels. An index past the end
    // throws, which includes any index after uninitialising; a reference kept from here dies with
    // its kernel.
    ProbeKernel& kernel(std::size_t i) { return static_cast<ProbeKernel&>(*kernels.at(i)); }
    std::size_t kernel_count() const { return kernels.size(); }
    // Changes the output channel count behind the host's back, to grow or shrink the kernels in place.
    void set_output_channels(std::uint32_t n) {
        // Goes straight to the output element, since the host refuses a format change while the
        // effect is initialised. The kernels do not follow until MaintainKernels is called.
        GetOutput(0)->SetStreamFormat(MakeCanonicalFormat(GetSampleRate(), n));
    }

private:
    ProbeConfig config_;
};

// The entry function's signature has no room for a configuration, so it travels through this
// global. Set it before the host opens the component.
ProbeConfig g_config;

// Only Open is handled here, because it has to build the probe; other selectors take the normal
// dispatch. PostConstructor runs once the effect is fully built and owned by the instance.
OSStatus probeEntry(ComponentParameters* p, ComponentInstanceRecord* instance) {
    if (p->what == ComponentSelector::Open) {
        instance->component = std::make_unique<ProbeEffect>(instance, g_config);
        instance->component->PostConstructor();
        return noErr;
    }
    return AUBase::ComponentEntryDispatch(p, instance);
}

constexpr double kRate = 44100.0;

class TwoChannelBaseTest : public ::testing::Test {
public:
    // Input and output get the same channel count, so a config without published pairs passes the
    // channel check. Calling it again in one test replaces the host, and references into the old
    // effect are then invalid.
    void open(const ProbeConfig& config, std::uint32_t channels = 2, std::uint32_t maxFrames = 512) {
        g_config = config;
        host = std::make_unique<ComponentHost>(probeEntry);
        ASSERT_EQ(host->open(), noErr);
        ASSERT_EQ(host->configure(kRate, maxFrames, channels, channels), noErr);
        ASSERT_EQ(host->initialize(), noErr);
    }

    ProbeEffect& effect() { return static_cast<ProbeEffect&>(*host->instance()->component); }

    // Renders frames of a ramp (or silence) and keeps the output.
    OSStatus render(std::uint32_t frames, bool silent = false, std::uint32_t channels = 2) {
        in.assign(channels, std::vector<float>(frames));
        // The kernels and the ramp never produce -99, so a sample left unwritten fails the
        // comparison with the input.
        out.assign(channels, std::vector<float>(frames, -99.0f));
        // The ramp starts above zero and is scaled by channel: frame 0 is 0.001 in channel 0 and
        // 0.002 in channel 1. Swapped channels, shifted frames or undoubled samples therefore all
        // show.
        for (std::uint32_t c = 0; c < channels; ++c)
            for (std::uint32_t f = 0; f < frames; ++f) in[c][f] = silent ? 0.0f : 0.001f * float(f + 1) * float(c + 1);
        std::vector<const float*> ip;
        std::vector<float*> op;
        for (std::uint32_t c = 0; c < channels; ++c) {
            ip.push_back(in[c].data());
            op.push_back(out[c].data());
        }
        return host->render(ip.data(), op.data(), frames, silent);
    }

    std::unique_ptr<ComponentHost> host;
    // Members, so that a test can compare them after render() returns. They hold the latest call
    // only.
    std::vector<std::vector<float>> in, out;
};

// ---- initialisation -------------------------------------------------------------------

struct ChannelCase {
    const char* name;
    std::vector<AUChannelInfo> pairs;
    std::uint32_t ins, outs;
    OSStatus expected;
};

class ChannelCheckTest : public ::testing::TestWithParam<ChannelCase> {};

// The formats are set one by one instead of through open(), as the two sides may differ and
// initialisation may have to fail. Setting a format must succeed even for a pair that is refused
// later: the check belongs to initialize().
TEST_P(ChannelCheckTest, AcceptsOnlyPublishedPairs) {
    const ChannelCase& c = GetParam();
    g_config = ProbeConfig{};
    g_config.pairs = c.pairs;
    ComponentHost host(probeEntry);
    ASSERT_EQ(host.open(), noErr);
    ASSERT_EQ(host.set_stream_format(kAudioUnitScope_Input, 0, MakeCanonicalFormat(kRate, c.ins)), noErr);
    ASSERT_EQ(host.set_stream_format(kAudioUnitScope_Output, 0, MakeCanonicalFormat(kRate, c.outs)), noErr);
    EXPECT_EQ(host.initialize(), c.expected) << c.name;
}

// Without a list the counts must be equal. In a pair, -1 on both sides means any equal counts, so
// 3/3 passes and 1/2 does not; -1 with -2, in either order, accepts unequal counts too; -1 beside
// a positive number leaves one side free, so {-1, 2} takes 1/2 but not 1/3. One matching pair in
// the list is enough.
INSTANTIATE_TEST_SUITE_P(
    Pairs, ChannelCheckTest,
    ::testing::Values(ChannelCase{"no list, equal", {}, 2, 2, noErr},
                      ChannelCase{"no list, unequal", {}, 1, 2, kAudioUnitErr_FormatNotSupported},
                      ChannelCase{"stereo only, stereo", {{2, 2}}, 2, 2, noErr},
                      ChannelCase{"stereo only, mono", {{2, 2}}, 1, 1, kAudioUnitErr_FormatNotSupported},
                      ChannelCase{"stereo only, 1 in 2 out", {{2, 2}}, 1, 2, kAudioUnitErr_FormatNotSupported},
                      ChannelCase{"any equal, 3/3", {{-1, -1}}, 3, 3, noErr},
                      ChannelCase{"any equal, 1/2", {{-1, -1}}, 1, 2, kAudioUnitErr_FormatNotSupported},
                      ChannelCase{"anything (-1,-2)", {{-1, -2}}, 1, 3, noErr},
                      ChannelCase{"anything (-2,-1)", {{-2, -1}}, 3, 1, noErr},
                      ChannelCase{"other negative pair", {{-2, -2}}, 2, 2, kAudioUnitErr_FormatNotSupported},
                      ChannelCase{"any in, 2 out", {{-1, 2}}, 1, 2, noErr},
                      ChannelCase{"any in, 2 out, 3 out", {{-1, 2}}, 1, 3, kAudioUnitErr_FormatNotSupported},
                      ChannelCase{"second pair matches", {{1, 1}, {2, 2}}, 2, 2, noErr}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so "any equal, 3/3" becomes
        // any_equal__3_3. Two cases must not end up with the same name. The cast is needed because
        // isalnum is undefined for negative char values.
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST_F(TwoChannelBaseTest, KernelsFollowTheOutputChannelCount) {
    open({});
    ProbeEffect& fx = effect();
    ASSERT_EQ(fx.kernel_count(), 2u);
    EXPECT_EQ(fx.kernel(0).GetChannel(), 0u);
    EXPECT_EQ(fx.kernel(1).GetChannel(), 1u);
    EXPECT_FALSE(fx.kernel(0).IsLastKernel());
    EXPECT_TRUE(fx.kernel(1).IsLastKernel());

    // Kept to compare identity: a kernel carries the state of its channel, so a change of count
    // must not rebuild the ones that stay.
    const AU2chKernelBase* first = &fx.kernel(0);
    fx.set_output_channels(3);
    fx.MaintainKernels();
    ASSERT_EQ(fx.kernel_count(), 3u);
    EXPECT_EQ(&fx.kernel(0), first) << "growing keeps the existing kernels";
    EXPECT_EQ(fx.kernel(2).GetChannel(), 2u);
    // Being last is not fixed at creation: kernel 1 loses it when a third appears, and kernel 0
    // gains it when it is alone.
    EXPECT_FALSE(fx.kernel(1).IsLastKernel());
    EXPECT_TRUE(fx.kernel(2).IsLastKernel());

    fx.set_output_channels(1);
    fx.MaintainKernels();
    ASSERT_EQ(fx.kernel_count(), 1u);
    EXPECT_EQ(&fx.kernel(0), first);
    EXPECT_TRUE(fx.kernel(0).IsLastKernel());

    ASSERT_EQ(host->uninitialize(), noErr);
    EXPECT_EQ(fx.kernel_count(), 0u);
}

TEST_F(TwoChannelBaseTest, FormatsAreFixedWhileInitialised) {
    open({});
    EXPECT_EQ(host->set_stream_format(kAudioUnitScope_Output, 0, MakeCanonicalFormat(48000.0, 2)),
              kAudioUnitErr_PropertyNotWritable);
    std::uint32_t size = 0;
    // Starts as the opposite of the expected answer, so a call that leaves it alone fails the
    // test.
    bool writable = true;
    ASSERT_EQ(host->get_property_info(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, size, writable),
              noErr);
    EXPECT_FALSE(writable);
    ASSERT_EQ(host->uninitialize(), noErr);
    EXPECT_EQ(host->set_stream_format(kAudioUnitScope_Output, 0, MakeCanonicalFormat(48000.0, 2)), noErr);
}

// ---- dispatch ---------------------------------------------------------------------------

TEST_F(TwoChannelBaseTest, StereoStreamGoesToTheFirstKernelOnly) {
    open({});
    for (int call = 0; call < 3; ++call) ASSERT_EQ(render(256), noErr);
    EXPECT_EQ(effect().kernel(0).log.stereo, 3);
    EXPECT_EQ(effect().kernel(0).log.process, 0);
    // The second kernel exists but stays idle, as ProcessStereo on the first handles both
    // channels.
    EXPECT_EQ(effect().kernel(1).log.stereo + effect().kernel(1).log.process, 0);
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < 256; ++f) ASSERT_FLOAT_EQ(out[c][f], 2.0f * in[c][f]);
}

TEST_F(TwoChannelBaseTest, InterleavedStreamGoesToEveryKernelAtItsStride) {
    g_config = ProbeConfig{};
    host = std::make_unique<ComponentHost>(probeEntry);
    ASSERT_EQ(host->open(), noErr);
    // One buffer with two 4-byte floats per frame: 8 bytes per packet and per frame, one frame per
    // packet, 32 bits per channel. This is what makes the stride 2.
    StreamFormat interleaved{kRate, kAudioFormatLinearPCM, kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked, 8, 1,
                             8, 2, 32};
    ASSERT_EQ(host->set_stream_format(kAudioUnitScope_Input, 0, interleaved), noErr);
    ASSERT_EQ(host->set_stream_format(kAudioUnitScope_Output, 0, interleaved), noErr);
    ASSERT_EQ(host->initialize(), noErr);
    ASSERT_EQ(render(64), noErr);
    for (int k = 0; k < 2; ++k) {
        const KernelLog& log = effect().kernel(k).log;
        ASSERT_EQ(log.process, 1);
        EXPECT_EQ(log.strides[0], 2u);
        EXPECT_EQ(log.inputs[0], effect().kernel(0).log.inputs[0] + k) << "kernel i starts i samples in";
    }
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < 64; ++f) ASSERT_FLOAT_EQ(out[c][f], 2.0f * in[c][f]);
}

TEST_F(TwoChannelBaseTest, ThreeBuffersGoToOneKernelEach) {
    open({}, 3);
    ASSERT_EQ(render(32, false, 3), noErr);
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(effect().kernel(k).log.process, 1);
        EXPECT_EQ(effect().kernel(k).log.strides[0], 1u);
        EXPECT_EQ(effect().kernel(k).log.stereo, 0);
    }
    for (int c = 0; c < 3; ++c)
        for (int f = 0; f < 32; ++f) ASSERT_FLOAT_EQ(out[c][f], 2.0f * in[c][f]);
}

TEST_F(TwoChannelBaseTest, RenderWithoutSourceReportsNoConnection) {
    open({});
    // A null callback takes away the input source, so rendering has nothing to pull from and must
    // say so instead of processing stale samples.
    AURenderCallbackStruct none{nullptr, nullptr};
    ASSERT_EQ(host->set_property(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &none, sizeof none),
              noErr);
    EXPECT_EQ(render(64), kAudioUnitErr_NoConnection);
}

// ---- silence and tail ---------------------------------------------------------------------

// Calls with silence false after the input turned silent, before the kernel first sees silence.
int calls_before_silence(TwoChannelBaseTest& t, std::uint32_t frames) {
    // Returns how many silent-input calls the tail kept alive, or -1 if silence never arrived
    // within 1000 calls. The effect must not be bypassed, since the log would be empty and back()
    // undefined. Failures use EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    ProbeKernel& k = t.effect().kernel(0);
    for (int call = 0; call < 1000; ++call) {
        EXPECT_EQ(t.render(frames, true), noErr);
        if (k.log.silence.back()) return call;
    }
    return -1;
}

TEST_F(TwoChannelBaseTest, OneSecondTailRuns87CallsOf512) {
    ProbeConfig config;
    config.tailSeconds = 1.0;
    open(config);
    ASSERT_EQ(render(512), noErr);
    // The tail is 44100 frames. 86 calls of 512 cover 44032, which is short of it, and 87 cover
    // 44544, so the 88th silent call, index 87, is the first passed on as silent.
    EXPECT_EQ(calls_before_silence(*this, 512), 87);
    for (int c = 0; c < 2; ++c)
        for (float v : out[c]) ASSERT_EQ(v, 0.0f);
    EXPECT_TRUE(host->last_render_flags() & kAudioUnitRenderAction_OutputIsSilence);

    // Sound again, then silence: the countdown starts over.
    ASSERT_EQ(render(512), noErr);
    EXPECT_FALSE(host->last_render_flags() & kAudioUnitRenderAction_OutputIsSilence);
    EXPECT_EQ(calls_before_silence(*this, 512), 87);
}

TEST_F(TwoChannelBaseTest, WithoutTailTheFirstSilentCallIsSilent) {
    open({});
    ASSERT_EQ(render(512), noErr);
    EXPECT_EQ(calls_before_silence(*this, 512), 0);
}

TEST_F(TwoChannelBaseTest, AKernelThatReportsSoundKeepsTheOutput) {
    ProbeConfig config;
    config.kernelClaimsSound = true;
    open(config);
    // Input is silent and there is no tail, yet the kernel clears ioSilence, so the host must not
    // be told that the output is silent.
    ASSERT_EQ(render(64, true), noErr);
    EXPECT_FALSE(host->last_render_flags() & kAudioUnitRenderAction_OutputIsSilence);
}

// ---- bypass and in place ----------------------------------------------------------------------

TEST_F(TwoChannelBaseTest, BypassCopiesInputAndSkipsTheKernels) {
    open({});
    ASSERT_EQ(host->set_bypass(true), noErr);
    ASSERT_EQ(render(128), noErr);
    // An exact comparison: bypass copies samples, and a kernel's doubling would show at once.
    EXPECT_EQ(out, in);
    EXPECT_EQ(effect().kernel(0).log.stereo, 0);

    std::uint32_t value = 0, size = sizeof value;
    ASSERT_EQ(host->get_property(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &value, size), noErr);
    EXPECT_EQ(value, 1u);
}

// The reset hangs on the change from on to off, not on the property being set: off to off and on
// to on leave the count at 0. Leaving bypass reaches both kernels, even the one idle in stereo.
TEST_F(TwoChannelBaseTest, LeavingBypassResetsTheKernelsOnce) {
    open({});
    ASSERT_EQ(host->set_bypass(false), noErr);  // already off: nothing happens
    EXPECT_EQ(effect().kernel(0).log.resets, 0);
    ASSERT_EQ(host->set_bypass(true), noErr);
    ASSERT_EQ(host->set_bypass(true), noErr);
    EXPECT_EQ(effect().kernel(0).log.resets, 0);
    ASSERT_EQ(host->set_bypass(false), noErr);
    EXPECT_EQ(effect().kernel(0).log.resets, 1);
    EXPECT_EQ(effect().kernel(1).log.resets, 1);
}

TEST_F(TwoChannelBaseTest, BypassSurvivesReinitialisation) {
    open({});
    ASSERT_EQ(host->set_bypass(true), noErr);
    ASSERT_EQ(host->uninitialize(), noErr);
    ASSERT_EQ(host->initialize(), noErr);
    ASSERT_EQ(render(64), noErr);
    EXPECT_EQ(out, in);
    // These are new kernels, made by the second initialize(), so the 0 covers the render after it.
    EXPECT_EQ(effect().kernel(0).log.stereo, 0);
}

TEST_F(TwoChannelBaseTest, BypassPropertyNeedsFourBytes) {
    open({});
    std::uint16_t small = 1;
    // Two bytes are too few, and a null pointer is refused even when the stated size is right.
    EXPECT_EQ(host->set_property(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &small, sizeof small),
              kAudioUnitErr_InvalidPropertyValue);
    EXPECT_EQ(host->set_property(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, nullptr, 4),
              kAudioUnitErr_InvalidPropertyValue);
    std::uint32_t size = 0;
    bool writable = false;
    ASSERT_EQ(host->get_property_info(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, size, writable),
              noErr);
    EXPECT_EQ(size, 4u);
    EXPECT_TRUE(writable);
}

TEST_F(TwoChannelBaseTest, InPlaceRendersIntoTheInputBuffers) {
    ProbeConfig config;
    config.inPlace = true;
    open(config);
    ASSERT_EQ(render(64), noErr);
    const KernelLog& log = effect().kernel(0).log;
    ASSERT_EQ(log.stereo, 1);
    // Equal addresses prove the kernel worked in place. The comparison below also shows that the
    // test's own input was left alone, since overwritten samples could not be half of the output.
    EXPECT_EQ(log.inputs[0], log.outputs[0]);
    for (int f = 0; f < 64; ++f) ASSERT_FLOAT_EQ(out[0][f], 2.0f * in[0][f]);

    // In place and bypassed: the input passes untouched.
    ASSERT_EQ(host->set_bypass(true), noErr);
    ASSERT_EQ(render(64), noErr);
    EXPECT_EQ(out, in);
    EXPECT_EQ(log.stereo, 1);
}

// In-place mode can be switched on while initialised, and the next render already uses it.
TEST_F(TwoChannelBaseTest, InPlaceIsAProperty) {
    open({});
    std::uint32_t on = 1;
    ASSERT_EQ(host->set_property(kAudioUnitProperty_InPlaceProcessing, kAudioUnitScope_Global, 0, &on, sizeof on),
              noErr);
    EXPECT_TRUE(effect().ProcessesInPlace());
    ASSERT_EQ(render(16), noErr);
    EXPECT_EQ(effect().kernel(0).log.inputs[0], effect().kernel(0).log.outputs[0]);
}

// ---- format change announcements ---------------------------------------------------------

void count_calls(void* refCon, ComponentInstanceRecord*, AudioUnitPropertyID, AudioUnitScope, AudioUnitElement) {
    // refCon is the address of the int given when the listener was added, so that int must still
    // exist when a notification arrives.
    ++*static_cast<int*>(refCon);
}

TEST_F(TwoChannelBaseTest, RateChangeAnnouncesTheParameterList) {
    struct Case {
        bool published;
        double rate;
        int announcements;
    };
    // An announcement needs both a rate that really changes and a published parameter list;
    // setting 44100 again or never having published gives none.
    for (const Case& c : {Case{true, kRate, 0}, Case{true, 48000.0, 1}, Case{false, 48000.0, 0}}) {
        ProbeConfig config;
        config.published = c.published;
        open(config);
        // Needed first, as the format cannot be set while the effect is initialised.
        ASSERT_EQ(host->uninitialize(), noErr);
        int calls = 0;
        ASSERT_EQ(host->add_property_listener(kAudioUnitProperty_ParameterList, count_calls, &calls), noErr);
        ASSERT_EQ(host->set_stream_format(kAudioUnitScope_Output, 0, MakeCanonicalFormat(c.rate, 2)), noErr);
        EXPECT_EQ(calls, c.announcements) << "published " << c.published << " rate " << c.rate;
    }
}

// ---- scheduled parameter slices -------------------------------------------------------------

TEST_F(TwoChannelBaseTest, ScheduledEventsCutTheCallIntoSlices) {
    open({});
    ASSERT_EQ(host->set_parameter(0, 1.0f), noErr);
    ASSERT_EQ(host->schedule_parameter(0, 2.0f, 100), noErr);
    ASSERT_EQ(host->schedule_parameter(0, 3.0f, 300), noErr);
    ASSERT_EQ(render(512), noErr);
    const KernelLog& log = effect().kernel(0).log;
    ASSERT_EQ(log.stereo, 3);
    // Events at 100 and 300 split 512 frames into 0 to 99, 100 to 299 and 300 to 511. A new value
    // takes effect from its own frame on, so the slices see 1, 2 and 3.
    EXPECT_EQ(log.frames, (std::vector<unsigned long>{100, 200, 212}));
    EXPECT_EQ(log.parameter0, (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(log.inputs[1], log.inputs[0] + 100);
    EXPECT_EQ(log.inputs[2], log.inputs[0] + 300);
    // The whole call's output arrives, although the slices advanced the buffers.
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < 512; ++f) ASSERT_FLOAT_EQ(out[c][f], 2.0f * in[c][f]);

    // The next call is one slice again, from the start of its buffers.
    ASSERT_EQ(render(512), noErr);
    EXPECT_EQ(log.frames.back(), 512u);
    // Slicing moves the buffer pointers forward; they must be back at the start, or this call
    // would begin 300 frames in.
    EXPECT_EQ(log.inputs.back(), log.inputs[0]);
}

TEST_F(TwoChannelBaseTest, EventsAtTheEdgesOfACall) {
    open({});
    ASSERT_EQ(host->set_parameter(0, 1.0f), noErr);
    // Frame 0 has nothing before it to cut off, so the value applies to the whole call. Frame 9999
    // lies beyond the 64 rendered, so that event makes no slice and is applied once they are done.
    ASSERT_EQ(host->schedule_parameter(0, 5.0f, 0), noErr);
    ASSERT_EQ(host->schedule_parameter(1, 7.0f, 9999), noErr);
    ASSERT_EQ(render(64), noErr);
    const KernelLog& log = effect().kernel(0).log;
    ASSERT_EQ(log.stereo, 1) << "an event at 0 and one past the end cut nothing";
    EXPECT_EQ(log.parameter0[0], 5.0f);
    float p1 = 0.0f;
    ASSERT_EQ(host->get_parameter(1, p1), noErr);
    EXPECT_EQ(p1, 7.0f) << "an event past the end lands after the call";
}

// No kernel runs here, so the parameter is read back through the host; a scheduled change must not
// be lost because the sound is bypassed.
TEST_F(TwoChannelBaseTest, EventsDuringBypassStillLand) {
    open({});
    ASSERT_EQ(host->set_bypass(true), noErr);
    ASSERT_EQ(host->schedule_parameter(0, 4.0f, 10), noErr);
    ASSERT_EQ(render(64), noErr);
    float p0 = 0.0f;
    ASSERT_EQ(host->get_parameter(0, p0), noErr);
    EXPECT_EQ(p0, 4.0f);
}

}  // namespace
