// The built tessivar.vst3 module in our own VST3 host: its classes, the controller's
// parameters and programs, rendering against the LV2 plug-in, programs and jobs through
// the processor's own thread, and the saved state.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "parameters/ParameterEntries.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/gui/iplugview.h"
#include "tests/support/LilvTestHost.h"
#include "tests/support/SystemCallGuard.h"
#include "tests/support/TestFiles.h"
#include "tests/vst3/Vst3TestHost.h"

namespace tsv::test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// The program selector's id lies one past the last record's, because the records' ids are their
// indexes 0 to kParameterCount - 1. Its sixteen slots spread over the normalised range, so slot n
// is n / 15.
constexpr ParamID kProgramParameter = vx::kParameterCount;

// The text must end in a zero, which is what stops the loop. Each UTF-16 unit from 128 up becomes
// one '?', so a comparison with a plain ASCII literal fails visibly instead of matching by
// accident.
std::string text_of(const String128 text) {
    std::string out;
    for (int i = 0; text[i]; ++i) out += static_cast<char>(text[i] < 128 ? text[i] : '?');
    return out;
}

// Repeatable noise from a linear congruential generator: the same seed gives the same samples, so
// two renders can be fed alike. The unsigned multiplication wraps by definition.
std::vector<float> noise(std::size_t frames, std::uint32_t seed) {
    std::vector<float> out(frames);
    for (float& v : out) {
        seed = seed * 1664525u + 1013904223u;
        // The shift leaves 24 bits, 0 to 2^24 - 1, which fit a signed integer. Taking off 2^23
        // centres them and dividing by 2^24 gives -0.5 up to just under 0.5; shifted bits of 0
        // give -0.5, for instance. Each step is exact in a float.
        v = static_cast<float>(static_cast<std::int32_t>(seed >> 8) - (1 << 23)) / float(1 << 24);
    }
    return out;
}

// A file that cannot be opened gives an empty string and no error, so callers have to check what
// they get; the tests do so through the number of presets found.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The presets of the bundle's factory bank, in order: name and Delay L.
struct BankPreset {
    std::string name;
    // In seconds, the plain value of the parameter and not the normalised one.
    double delay_l = 0.0;
};
// Finds the presets by text search, without an XML parser, so it relies on the attributes being
// written in exactly this order and spacing.
std::vector<BankPreset> factory_presets() {
    const std::string text = read_file(TSV_VST3_BUNDLE_DIR "/Contents/Resources/factory.xml");
    std::vector<BankPreset> out;
    const std::string name_key = "<Preset name=\"", delay_key = "<param id=\"Delay L\" value=\"";
    for (std::size_t at = text.find(name_key); at != std::string::npos; at = text.find(name_key, at + 1)) {
        const std::size_t name = at + name_key.size();
        // The search runs from the preset's name to the next Delay L, wherever that is, so each
        // preset has to hold its own entry. std::stod then reads the number and stops at the
        // closing quote.
        const std::size_t delay = text.find(delay_key, name);
        // Stopping here leaves the list short, which the callers' check for 16 presets reports.
        if (delay == std::string::npos) break;
        out.push_back({text.substr(name, text.find('"', name) - name), std::stod(text.substr(delay + delay_key.size()))});
    }
    return out;
}

// The entries of a state (the documented form: "TSV3", version, count, then length-
// prefixed keys and values) whose values differ between a and b, for failure messages.
std::string differing_entries(const std::string& a, const std::string& b) {
    auto entries = [](const std::string& s) {
        std::vector<std::pair<std::string, std::string>> out;
        // Reads four bytes, lowest first. Bytes past the end count as zero, so a length cut off at
        // the end of the string is not read out of bounds. The cast to unsigned char keeps bytes
        // from 0x80 up from being sign-extended over the higher ones.
        auto u32 = [&s](std::size_t at) {
            std::uint32_t v = 0;
            for (int i = 0; i < 4 && at + i < s.size(); ++i) v |= std::uint32_t(static_cast<unsigned char>(s[at + i])) << (8 * i);
            return v;
        };
        // Starts after the 12 header bytes: four each for the mark, the version and the count.
        // With a key of 3 bytes and a value of 5, the key starts at at + 4, the value's length at
        // at + 7, the value at at + 11, and the next entry at at + 16.
        for (std::size_t at = 12; at + 8 <= s.size();) {
            const std::uint32_t key = u32(at);
            const std::uint32_t value = u32(at + 4 + key);
            out.emplace_back(s.substr(at + 4, key), s.substr(at + 8 + key, value));
            at += 8 + key + value;
        }
        return out;
    };
    std::string out;
    const auto ea = entries(a), eb = entries(b);
    // Only the entries of a are looked up in b, in whatever order b holds them. An entry that b
    // alone has is therefore not named here.
    for (const auto& [key, value] : ea) {
        bool same = false;
        for (const auto& [k, v] : eb) same = same || (k == key && v == value);
        if (!same) out += key + " ";
    }
    // Catches what the loop cannot name: additional entries in b, another order or another header.
    // An empty result thus means that the two states are equal byte for byte, which the tests rely
    // on when they compare it with "".
    return out.empty() && a != b ? "(entry count)" : out;
}

// Runs silent blocks until the processor reports parameter values (a job handed them
// over), at most two seconds; the normalised value of id in that report, or -1.
double wait_for_report(Vst3TestHost& host, ParamID id) {
    std::vector<float> l(256), r(256);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        // Each block also delivers the parameter changes queued before the call, so a program
        // switch is both sent and answered in this loop. The output changes of the reporting block
        // stay in the host after the return, and a test can read further ids from them.
        host.process(nullptr, nullptr, l.data(), r.data(), 256);
        if (host.output_changes().getParameterCount() > 0) return host.output_changes().last_value(id);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1.0;
}

// ---- classes and parameters ------------------------------------------------------------

TEST(Vst3Module, OffersTheProcessorAndItsController) {
    Vst3TestHost host;
    ASSERT_TRUE(host.ok()) << host.error();
    ASSERT_EQ(host.factory()->countClasses(), 2);
    PClassInfo2 info{};
    ASSERT_EQ(host.factory()->getClassInfo2(0, &info), kResultOk);
    EXPECT_STREQ(info.name, "Tessivar");
    EXPECT_STREQ(info.category, kVstAudioEffectClass);
    EXPECT_STREQ(info.subCategories, "Fx|Delay");
    ASSERT_EQ(host.factory()->getClassInfo2(1, &info), kResultOk);
    EXPECT_STREQ(info.category, kVstComponentControllerClass);
    EXPECT_EQ(host.processor()->getLatencySamples(), 0u);
    BusInfo bus{};
    ASSERT_EQ(host.component()->getBusInfo(kAudio, kInput, 0, bus), kResultOk);
    EXPECT_EQ(bus.channelCount, 2);
    ASSERT_EQ(host.component()->getBusInfo(kAudio, kOutput, 0, bus), kResultOk);
    EXPECT_EQ(bus.channelCount, 2);
    SpeakerArrangement mono = SpeakerArr::kMono;
    // The buses are stereo only, so a request for mono has to be turned down rather than accepted
    // and ignored.
    EXPECT_NE(host.processor()->setBusArrangements(&mono, 1, &mono, 1), kResultTrue);
}

TEST(Vst3Module, TheControllerOffersAnX11EditorView) {
    Vst3TestHost host;
    ASSERT_TRUE(host.ok()) << host.error();
    EXPECT_EQ(host.controller()->createView("another"), nullptr);
    IPlugView* view = host.controller()->createView(ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
    ViewRect size;
    ASSERT_EQ(view->getSize(&size), kResultOk);
    EXPECT_GT(size.getWidth(), 0);
    EXPECT_GT(size.getHeight(), 0);
    // createView() hands its caller a reference, which has to be given back here.
    view->release();
}

TEST(Vst3Controller, ParametersFollowTheRecords) {
    Vst3TestHost host;
    ASSERT_TRUE(host.ok()) << host.error();
    IEditController* c = host.controller();
    ASSERT_EQ(c->getParameterCount(), vx::kParameterCount + 1);
    for (int i = 0; i < vx::kParameterCount; ++i) {
        const vx::ParameterEntry& entry = vx::kParameterEntries[i];
        ParameterInfo info{};
        ASSERT_EQ(c->getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(info.id, ParamID(i));
        EXPECT_EQ(text_of(info.title), entry.name) << i;
        // The tolerance is relative above 1 and absolute below: an initial value of 1000 may be
        // off by 0.001, one of 0.1 by 0.000001. A fixed tolerance would be too strict for large
        // floats.
        EXPECT_NEAR(c->normalizedParamToPlain(i, info.defaultNormalizedValue), entry.initial,
                    1e-6 * std::max(1.0f, std::abs(entry.initial)))
            << entry.name;
        const bool hidden = (info.flags & ParameterInfo::kIsHidden) != 0;
        // Entries kept off the host's controls still have their id and their place in the list, so
        // the indexes stay aligned with the records. They are hidden and cannot be automated; the
        // others are the reverse.
        EXPECT_EQ(hidden, entry.off_host_controls()) << entry.name;
        EXPECT_EQ((info.flags & ParameterInfo::kCanAutomate) != 0, !hidden) << entry.name;
    }
    struct Case {
        int index;
        int32 steps;
        bool list;
    };
    // A step count is one less than the number of values: 0 is continuous, 1 a switch, 2 a choice
    // of three, and 78 for Filter Order means 79 values. The list flag marks the choices shown by
    // name, which is why Filter Order has steps but no flag.
    for (const Case& k : {Case{vx::kDelayL, 0, false}, Case{vx::kReverseL, 1, false}, Case{vx::kFilterSrcL, 2, true},
                          Case{vx::kFilterSrcR, 3, true}, Case{vx::kFilterOrder, 78, false},
                          Case{vx::kAnalysisTypeL, 2, true}, Case{vx::kRatioL, 0, false}}) {
        ParameterInfo info{};
        c->getParameterInfo(k.index, info);
        EXPECT_EQ(info.stepCount, k.steps) << k.index;
        EXPECT_EQ((info.flags & ParameterInfo::kIsList) != 0, k.list) << k.index;
    }
    ParameterInfo program{};
    ASSERT_EQ(c->getParameterInfo(vx::kParameterCount, program), kResultOk);
    EXPECT_EQ(program.id, kProgramParameter);
    EXPECT_NE(program.flags & ParameterInfo::kIsProgramChange, 0);
    EXPECT_EQ(program.stepCount, 15);
}

TEST(Vst3Controller, ValueTextsBothWays) {
    Vst3TestHost host;
    ASSERT_TRUE(host.ok()) << host.error();
    IEditController* c = host.controller();
    struct Case {
        int index;
        double plain;
        const char* text;
    };
    // Each case goes from the plain value to text and back through the parser, so the parser has
    // to accept the unit the formatter writes: 0.25 s shows as "250 ms" and must return as 0.25,
    // not 250.
    for (const Case& k : {Case{vx::kDelayL, 0.25, "250 ms"}, Case{vx::kFilterSrcL, 1, "Hold"},
                          Case{vx::kReverseR, 1, "On"}, Case{vx::kFilterOrder, 15, "15"},
                          Case{vx::kThresholdL, -45, "-45.0 dB"}}) {
        String128 text{};
        ASSERT_EQ(c->getParamStringByValue(k.index, c->plainParamToNormalized(k.index, k.plain), text), kResultOk);
        EXPECT_EQ(text_of(text), k.text);
        ParamValue back = -1;
        UString128 typed(k.text);
        // The interface takes a non-const pointer even though the text is input, hence the cast.
        ASSERT_EQ(c->getParamValueByString(k.index, const_cast<TChar*>(static_cast<const TChar*>(typed)), back),
                  kResultOk)
            << k.text;
        EXPECT_NEAR(c->normalizedParamToPlain(k.index, back), k.plain, 1e-5) << k.text;
    }
    // The Ratio range is logarithmic: its middle is the geometric mean.
    EXPECT_NEAR(c->normalizedParamToPlain(vx::kRatioL, 0.5), std::sqrt(1000.0), 1e-3);
    ParamValue ignored = 0;
    UString128 nonsense("loud");
    EXPECT_NE(c->getParamValueByString(vx::kDelayL, const_cast<TChar*>(static_cast<const TChar*>(nonsense)), ignored),
              kResultOk);
}

TEST(Vst3Controller, SixteenProgramSlotsAsTheProgramList) {
    Vst3TestHost host;
    ASSERT_TRUE(host.ok()) << host.error();
    ASSERT_NE(host.units(), nullptr);
    ASSERT_EQ(host.units()->getProgramListCount(), 1);
    ProgramListInfo list{};
    ASSERT_EQ(host.units()->getProgramListInfo(0, list), kResultOk);
    EXPECT_EQ(list.programCount, 16);
    UnitInfo unit{};
    ASSERT_EQ(host.units()->getUnitInfo(0, unit), kResultOk);
    // The unit has to name the list by its id, since that link is how a host knows whose programs
    // these are.
    EXPECT_EQ(unit.programListId, list.id);
    String128 name{};
    ASSERT_EQ(host.units()->getProgramName(list.id, 15, name), kResultOk);
    EXPECT_EQ(text_of(name), "Default");
}

// ---- rendering ---------------------------------------------------------------------------------

struct Setting {
    int index;
    float plain;
};
// Plain values, given to both plug-ins and used again for the saved state. Each is a short binary
// fraction, so float and double hold the same number. The two channels differ, which makes a swap
// of left and right show up.
const Setting kSettings[] = {{vx::kDelayL, 0.125f}, {vx::kDelayR, 0.1875f}, {vx::kFeedbackLL, 0.5f},
                             {vx::kFeedbackRL, 0.25f}, {vx::kMix, 0.75f}, {vx::kReverseR, 1.0f}};

// The plug-in at 48 kHz rendering `in` in blocks of `block`; `change` (if any) sets
// Delay L to 0.25 s at frame `change_at`, inside a block for VST3 and by splitting the
// LV2 block there.
void render_vst3(std::int32_t block, const std::vector<float>& in_l, const std::vector<float>& in_r,
                 std::vector<float>& out_l, std::vector<float>& out_r, std::int64_t change_at) {
    Vst3TestHost host(48000.0, block);
    ASSERT_TRUE(host.ok()) << host.error();
    for (const Setting& s : kSettings) host.change_plain(s.index, s.plain);
    const std::int64_t frames = static_cast<std::int64_t>(in_l.size());
    out_l.assign(in_l.size(), 0.0f);
    out_r.assign(in_r.size(), 0.0f);
    for (std::int64_t at = 0; at < frames; at += block) {
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(block, frames - at));
        // The offset counts from the start of the block: with blocks of 512, a change at frame
        // 20200 falls into the block starting at 19968, at offset 232. A change_at of -1 lies
        // before the first block and never matches.
        if (change_at >= at && change_at < at + n) host.change_plain(vx::kDelayL, 0.25, std::int32_t(change_at - at));
        ASSERT_EQ(host.process(&in_l[at], &in_r[at], &out_l[at], &out_r[at], n), kResultOk);
    }
}

void render_lv2(std::uint32_t block, std::vector<float> in_l, std::vector<float> in_r, std::vector<float>& out_l,
                std::vector<float>& out_r, std::int64_t change_at) {
    HostOptions options;
    options.sample_rate = 48000.0;
    options.max_block = block;
    LilvTestHost host(options);
    ASSERT_TRUE(host.ok());
    for (const Setting& s : kSettings) host.control(s.index) = s.plain;
    const std::int64_t frames = static_cast<std::int64_t>(in_l.size());
    out_l.assign(in_l.size(), 0.0f);
    out_r.assign(in_r.size(), 0.0f);
    for (std::int64_t at = 0; at < frames; at += block) {
        const auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(block, frames - at));
        // An LV2 control port holds one value for a whole run() call, so a change inside the block
        // needs two calls: for frame 20200, 232 frames with the old delay and 280 with the new.
        // The comparison is strict because a change on the block's first frame would leave a first
        // part of no frames; that case is handled below without a split.
        if (change_at > at && change_at < at + n) {
            const auto first = static_cast<std::uint32_t>(change_at - at);
            host.run(&in_l[at], &in_r[at], &out_l[at], &out_r[at], first);
            host.control(vx::kDelayL) = 0.25f;
            host.run(&in_l[at + first], &in_r[at + first], &out_l[at + first], &out_r[at + first], n - first);
            continue;
        }
        if (change_at == at) host.control(vx::kDelayL) = 0.25f;
        host.run(&in_l[at], &in_r[at], &out_l[at], &out_r[at], n);
    }
}

TEST(Vst3Render, EqualsTheLv2RenderSampleForSample) {
    const std::vector<float> in_l = noise(48000, 1), in_r = noise(48000, 2);
    struct Case {
        std::int32_t block;
        std::int64_t change_at;  // -1: none
    };
    // 37 does not divide 48000, so that render ends in a short block of 11 frames and its block
    // borders fall at odd places. The last case puts the change inside a block.
    for (const Case& k : {Case{512, -1}, Case{37, -1}, Case{512, 20000 + 200}}) {
        std::vector<float> vl, vr, ll, lr;
        render_vst3(k.block, in_l, in_r, vl, vr, k.change_at);
        render_lv2(static_cast<std::uint32_t>(k.block), in_l, in_r, ll, lr, k.change_at);
        // A failed ASSERT in a helper only leaves the helper. Without this check the test would go
        // on to compare buffers that may be empty or of unequal length.
        ASSERT_FALSE(HasFatalFailure());
        std::size_t differ = 0;
        // Counts the frames in which either channel differs at all, with no tolerance.
        for (std::size_t i = 0; i < vl.size(); ++i) differ += vl[i] != ll[i] || vr[i] != lr[i];
        EXPECT_EQ(differ, 0u) << "block " << k.block << ", change at " << k.change_at;
        // Two silent renders would also be equal, so the output has to carry some energy for the
        // comparison to mean anything.
        double energy = 0;
        for (float v : vl) energy += double(v) * v;
        EXPECT_GT(energy, 1.0) << "the render is silent";
    }
}

TEST(Vst3Render, TailFollowsDelayAndFeedback) {
    Vst3TestHost host(48000.0, 512);
    ASSERT_TRUE(host.ok()) << host.error();
    std::vector<float> l(64), r(64);
    struct Case {
        float feedback;
        // Feedback of 0.5 loses about 6.02 dB a pass, and 100 / 6.02 is 16.6, rounded up to 17
        // passes. At 1.0 nothing is lost, so the tail has no end.
        std::uint32_t expected;
    };
    // Delay L 1 s (pre-delay 0): one pass without feedback; at 0.5, 17 passes to -100 dB.
    for (const Case& k : {Case{0.0f, 48000u}, Case{0.5f, 17u * 48000u}, Case{1.0f, kInfiniteTail}}) {
        host.change_plain(vx::kDelayL, 1.0);
        host.change_plain(vx::kFeedbackLL, k.feedback);
        // The changes reach the processor only with a block, so one has to run before the tail is
        // asked for.
        host.process(nullptr, nullptr, l.data(), r.data(), 64);
        EXPECT_EQ(host.processor()->getTailSamples(), k.expected) << "feedback " << k.feedback;
    }
}

TEST(Vst3Render, ProcessDoesNoAllocationLockOrSystemCall) {
    Vst3TestHost host(48000.0, 512);
    ASSERT_TRUE(host.ok()) << host.error();
    std::vector<float> in_l = noise(512, 3), in_r = noise(512, 4), out_l(512), out_r(512);
    ProcessContext context{};
    context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kProjectTimeMusicValid |
                    ProcessContext::kTimeSigValid | ProcessContext::kBarPositionValid;
    context.sampleRate = 48000.0;
    context.tempo = 97.0;
    context.timeSigNumerator = 3;
    context.timeSigDenominator = 4;
    host.set_context(&context);
    host.process(in_l.data(), in_r.data(), out_l.data(), out_r.data(), 512);  // the first block, unguarded
    // A program switch, so that its values and report reach process() while guarded.
    host.change(kProgramParameter, 2.0 / 15.0, 0);
    // An editor listens: the filter pictures and meters are measured and handed over too.
    ASSERT_EQ(host.send("tsv.monitor", {{"on", 1}, {"all", 1}}, {}), kResultOk);
    for (int block = 0; block < 40; ++block) {
        if (block % 4 == 0) host.send("tsv.monitor", {{"on", 1}}, {});
        // Three changes at different offsets reach every block, with the delay moving from 0.1 to
        // 0.49 s and the sync switch flipping each time, so the guarded call has to deal with
        // changes in mid-block.
        host.change_plain(vx::kDelayL, 0.1 + 0.01 * block, 100);
        host.change_plain(vx::kMix, 0.5, 300);
        host.change_plain(vx::kSyncDelay, block % 2, 17);
        // The position in quarter notes: frames over the sample rate gives seconds, times 97 / 60
        // quarters a second. Block 1 starts at about 0.0172.
        context.projectTimeMusic = block * 512 * 97.0 / 60.0 / 48000.0;
        std::size_t calls = 0;
        std::string which;
        {
            // Only process() is under test, so the guard covers that call and not the messages
            // sent above. The count is taken before the names are copied, as the copy may
            // allocate; the assertion waits until the guard is gone for the same reason.
            SystemCallGuard guard;
            // Every third block has no left input while the right one is present.
            host.process(block % 3 ? in_l.data() : nullptr, in_r.data(), out_l.data(), out_r.data(), 512);
            calls = guard.count();
            which = guard.calls();
        }
        ASSERT_EQ(calls, 0u) << "block " << block << ": " << which;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// ---- programs, jobs and state --------------------------------------------------------------------

TEST(Vst3Programs, BankImportAndProgramSwitchReachProcessAndController) {
    const std::vector<BankPreset> presets = factory_presets();
    ASSERT_EQ(presets.size(), 16u);
    Vst3TestHost host;
    ASSERT_TRUE(host.ok()) << host.error();
    // Running, as in a host: the component's first render puts every value into the live slot.
    std::vector<float> l(256), r(256);
    host.process(nullptr, nullptr, l.data(), r.data(), 256);
    ASSERT_EQ(host.send("tsv.importBank", {}, {{"path", TSV_VST3_BUNDLE_DIR "/Contents/Resources/factory.xml"}}),
              kResultOk);
    // Saving waits for the jobs asked for.
    host.state();
    // The import plays slot 0.
    EXPECT_NEAR(host.controller()->normalizedParamToPlain(vx::kDelayL, wait_for_report(host, vx::kDelayL)),
                presets[0].delay_l, 1e-4);
    // The report of the import has been taken already, so the next one belongs to this switch.
    host.change(kProgramParameter, 3.0 / 15.0);
    const double delay = wait_for_report(host, vx::kDelayL);
    EXPECT_NEAR(host.controller()->normalizedParamToPlain(vx::kDelayL, delay), presets[3].delay_l, 1e-4);
    EXPECT_NEAR(host.output_changes().last_value(kProgramParameter), 3.0 / 15.0, 1e-9);

    // The state carries the slots' names to a controller.
    Vst3TestHost other;
    ASSERT_TRUE(other.ok()) << other.error();
    ASSERT_EQ(other.set_state(host.state()), kResultOk);
    ProgramListInfo list{};
    other.units()->getProgramListInfo(0, list);
    // The first slot, the one selected and the last.
    for (int slot : {0, 3, 15}) {
        String128 name{};
        other.units()->getProgramName(list.id, slot, name);
        EXPECT_EQ(text_of(name), presets[std::size_t(slot)].name);
    }
    EXPECT_NEAR(other.controller()->getParamNormalized(kProgramParameter), 3.0 / 15.0, 1e-9);
    EXPECT_EQ(differing_entries(other.state(), host.state()), "");
}

TEST(Vst3Programs, FactoryPresetAndBitmapJobs) {
    const std::vector<BankPreset> presets = factory_presets();
    ASSERT_EQ(presets.size(), 16u);
    ScratchFolder scratch;
    const std::string png = scratch.file("stripes.png");
    write_png(png, 32, 32, [](int x, int) -> std::uint32_t { return x % 2 ? 0xFFFFFFu : 0x000000u; });
    Vst3TestHost host;
    ASSERT_TRUE(host.ok()) << host.error();
    std::vector<float> l(256), r(256);
    host.process(nullptr, nullptr, l.data(), r.data(), 256);
    // Taken after a first block, so that the live values are in place and a later difference comes
    // from the preset.
    const std::string before = host.state();
    ASSERT_EQ(host.send("tsv.factoryPreset", {{"index", 5}}, {}), kResultOk);
    host.state();  // waits for the job
    EXPECT_NEAR(host.controller()->normalizedParamToPlain(vx::kDelayL, wait_for_report(host, vx::kDelayL)),
                presets[5].delay_l, 1e-4);
    const std::string with_preset = host.state();
    // Compared inside EXPECT_TRUE so that a failure does not print two whole states.
    EXPECT_TRUE(with_preset != before);
    ASSERT_EQ(host.send("tsv.loadBitmap", {{"channel", 1}}, {{"path", png}}), kResultOk);
    // The load changes Bitmap64R in the state, and only it of the bitmaps.
    std::string loaded;
    // Polls for at most 200 times 10 ms, two seconds, and leaves at the first state that differs;
    // loaded keeps that state for the checks below.
    for (int i = 0; i < 200 && (loaded = host.state()) == with_preset; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(loaded != with_preset) << "the bitmap load did not change the state";
    // The request itself is well formed and accepted. The missing file only shows when the job
    // reads it, so the failure has to be looked for in the state, not in the result of send().
    ASSERT_EQ(host.send("tsv.loadBitmap", {{"channel", 0}}, {{"path", scratch.file("missing.png")}}), kResultOk);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(host.state() == loaded) << "a bitmap that does not load changed the state";
    EXPECT_NE(host.send("tsv.loadBitmap", {}, {{"path", png}}), kResultOk) << "a request without its channel";
}

TEST(Vst3State, RoundTripsAndRefusesWhatIsNoState) {
    Vst3TestHost first;
    ASSERT_TRUE(first.ok()) << first.error();
    std::vector<float> l(512), r(512);
    // Queued changes enter the processor with the block below; without it the saved state would
    // lack them.
    for (const Setting& s : kSettings) first.change_plain(s.index, s.plain);
    first.process(nullptr, nullptr, l.data(), r.data(), 512);
    const std::string saved = first.state();
    ASSERT_EQ(saved.compare(0, 4, "TSV3"), 0);

    Vst3TestHost second;
    ASSERT_TRUE(second.ok()) << second.error();
    const std::string fresh = second.state();
    std::string newer = saved;
    // The version follows the four-byte mark with its lowest byte first, so this one byte is
    // enough to change it.
    newer[4] = 9;  // version 9
    // Four ways to be wrong: no mark, cut off halfway, an unknown version, and bytes left over
    // after the last entry. The refusal has to come before anything is applied, or the comparison
    // with the fresh state fails.
    for (const std::string& bad : {std::string("not a state"), saved.substr(0, saved.size() / 2), newer,
                                   saved + "trailing"}) {
        EXPECT_NE(second.set_state(bad), kResultOk);
        EXPECT_EQ(differing_entries(second.state(), fresh), "") << "a refused state changed what was there";
    }
    ASSERT_EQ(second.set_state(saved), kResultOk);
    EXPECT_EQ(differing_entries(second.state(), saved), "");
    // The controller has to follow the restored state too, not just the processor.
    for (const Setting& s : kSettings)
        EXPECT_NEAR(second.controller()->normalizedParamToPlain(s.index, second.controller()->getParamNormalized(s.index)),
                    s.plain, 1e-6);
    // What the restored instance plays: the values saved.
    second.process(nullptr, nullptr, l.data(), r.data(), 512);
    EXPECT_EQ(differing_entries(second.state(), saved), "");
}

TEST(Vst3State, ANewRateKeepsEverythingAndARateOutOfRangeIsRefused) {
    Vst3TestHost host(48000.0, 512);
    ASSERT_TRUE(host.ok()) << host.error();
    std::vector<float> l(512), r(512);
    host.process(nullptr, nullptr, l.data(), r.data(), 512);
    ASSERT_EQ(host.send("tsv.factoryPreset", {{"index", 2}}, {}), kResultOk);
    // state() waits for the preset job, so the values compared below already include the preset.
    const std::string before = host.state();
    ASSERT_EQ(host.reconfigure(96000.0, 2048), kResultOk);
    EXPECT_EQ(differing_entries(host.state(), before), "");
    EXPECT_NE(host.reconfigure(1000.0, 512), kResultOk);
    EXPECT_EQ(differing_entries(host.state(), before), "") << "a refused rate changed the state";
    // Blocks longer than the announced maximum still render, in pieces.
    std::vector<float> in = noise(5000, 9), out_l(5000), out_r(5000);
    // This also runs after the refused rate, so it shows that a refusal leaves the plug-in able to
    // render.
    EXPECT_EQ(host.process(in.data(), in.data(), out_l.data(), out_r.data(), 5000), kResultOk);
}

}  // namespace
}  // namespace tsv::test
