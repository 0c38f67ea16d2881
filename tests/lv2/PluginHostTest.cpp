// The plug-in in our own lilv host: instantiation, block lengths, transport, the
// worker jobs, state and the real-time rules of run().
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include "tests/support/LilvTestHost.h"
#include "tests/support/TestFiles.h"

namespace tsv::test {
namespace {

const std::string kTsv = "urn:vellacor:tessivar#";

struct Stereo {
    std::vector<float> l, r;
    std::size_t size() const { return l.size(); }
};

// A reproducible noise burst followed by silence, different on both channels.
Stereo burst(std::size_t frames, std::size_t sounding) {
    Stereo s{std::vector<float>(frames, 0.0f), std::vector<float>(frames, 0.0f)};
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < std::min(frames, sounding); ++i) {
        seed = seed * 1664525u + 1013904223u;
        s.l[i] = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 0.5f;
        seed = seed * 1664525u + 1013904223u;
        s.r[i] = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 0.5f;
    }
    return s;
}

Stereo render(LilvTestHost& host, const Stereo& in, const std::vector<std::uint32_t>& blocks) {
    Stereo out{std::vector<float>(in.size()), std::vector<float>(in.size())};
    std::size_t at = 0;
    for (std::size_t b = 0; at < in.size(); ++b) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(blocks[b % blocks.size()], in.size() - at));
        host.run(in.l.data() + at, in.r.data() + at, out.l.data() + at, out.r.data() + at, n);
        at += n;
    }
    return out;
}

bool same(const Stereo& a, const Stereo& b) {
    return a.size() == b.size() && std::memcmp(a.l.data(), b.l.data(), a.size() * sizeof(float)) == 0 &&
           std::memcmp(a.r.data(), b.r.data(), a.size() * sizeof(float)) == 0;
}

bool all_finite(const Stereo& s) {
    return std::all_of(s.l.begin(), s.l.end(), [](float v) { return std::isfinite(v); }) &&
           std::all_of(s.r.begin(), s.r.end(), [](float v) { return std::isfinite(v); });
}

std::uint32_t stripes(int x, int y) {
    // Columns that differ from each other, so that every coefficient step is heard.
    const unsigned v = static_cast<unsigned>((x * 37 + y * 11 + (x * y) % 97) & 0xff);
    return (v << 16) | (((v * 3) & 0xff) << 8) | ((255 - v) & 0xff);
}

bool has_message(const LilvTestHost& host, const std::string& part) {
    for (const auto& m : host.messages())
        if (m.find(part) != std::string::npos) return true;
    return false;
}

bool logged_error(const LilvTestHost& host) {
    for (const auto& line : host.log_lines())
        if (line.find("#Error") != std::string::npos) return true;
    return false;
}

bool is_png(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() > 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
}

// A host with a stepping bitmap scan, so that bitmaps and their scan are audible.
void set_stepping_scan(LilvTestHost& host) {
    host.set_control("step_time", 0.01f);
    host.set_control("feedback_ll", 0.6f);
    host.set_control("feedback_rr", 0.6f);
    host.set_control("delay_l", 0.05f);
    host.set_control("delay_r", 0.07f);
}

void load_bitmap(LilvTestHost& host, int channel, const std::string& path) {
    host.send_set_path(kTsv + (channel == 0 ? "bitmapL" : "bitmapR"), path);
    host.settle();
}

// ---- instantiation and rendering -------------------------------------------------------

// Renders silence first (the delay glides to its setting), then an impulse; the
// index of the first echo sample after the impulse.
// The delay glides to a new time at a bounded speed: `settle` seconds of silence first let
// it arrive before the impulse.
std::size_t echo_onset(LilvTestHost& host, double rate, double seconds, double settle = 1.0) {
    render(host, burst(static_cast<std::size_t>(rate * settle), 0), {512});
    Stereo in = burst(static_cast<std::size_t>(rate * (seconds + 0.5)), 0);
    in.l[0] = in.r[0] = 1.0f;
    const Stereo out = render(host, in, {512});
    EXPECT_TRUE(all_finite(out));
    for (std::size_t i = 64; i < out.size(); ++i)
        if (std::fabs(out.l[i]) > 1e-3f) return i;
    return 0;
}

// The echo of an impulse arrives after Delay L seconds at whatever rate the host runs.
TEST(Lv2Instance, EchoesOnTimeAtEveryHostRate) {
    for (double rate : {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0}) {
        HostOptions options;
        options.sample_rate = rate;
        LilvTestHost host(options);
        ASSERT_TRUE(host.ok()) << rate;
        host.set_control("delay_l", 0.1f);
        host.set_control("delay_r", 0.1f);
        EXPECT_EQ(echo_onset(host, rate, 0.1), static_cast<std::size_t>(rate * 0.1)) << "at " << rate << " Hz";
    }
}

// The first echo of a fresh instance that processes at once (as GStreamer, ecasound
// and lv2apply do): on time, and two impulses 100 samples apart stay 100 apart.
TEST(Lv2Instance, FirstEchoOfAFreshInstanceIsOnTimeAndAtPitch) {
    LilvTestHost host;
    ASSERT_TRUE(host.ok());
    host.set_control("delay_l", 1.5f);
    host.set_control("mix", 1.0f);
    Stereo in = burst(48000 * 2, 0);
    in.l[0] = in.l[100] = 1.0f;
    const Stereo out = render(host, in, {512});
    std::vector<std::size_t> echoes;
    for (std::size_t i = 200; i < out.size(); ++i)
        if (std::fabs(out.l[i]) > 1e-3f) echoes.push_back(i);
    EXPECT_EQ(echoes, (std::vector<std::size_t>{72000, 72100}));
}

// Sync Delay follows the host's tempo from time:Position: 0.4 s names a dotted
// eighth, at 48 kHz and 100 BPM 21600 samples; then the tempo changes to 120 BPM and
// the delay glides to 18000. Off, 0.4 s it is.
TEST(Lv2Transport, SyncDelayFollowsTheHostsTempo) {
    LilvTestHost host;
    host.set_control("sync_delay", 1.0f);
    host.set_control("delay_l", 0.4f);
    host.set_control("delay_r", 0.4f);
    for (const auto& [bpm, expected] : {std::pair{100.0, 21600u}, std::pair{120.0, 18000u}}) {
        host.send_time_position(bpm, 1.0, 0, 0.0f);
        EXPECT_EQ(echo_onset(host, 48000.0, 0.5), expected) << bpm;
    }
    host.set_control("sync_delay", 0.0f);
    EXPECT_EQ(echo_onset(host, 48000.0, 0.5), 19200u);
}

// Hostile transport: tempos of no use (1e-305 or 1e300 BPM, below 1 or above 1000)
// leave Sync Delay at the plain time, a usable tempo with a speed whose product with
// it overflows keeps its note, and nothing of it reaches an integer as infinity or
// not a number (the float-cast-overflow build traps on that). 0.3 s at 48 kHz plays
// 14400 samples, or as a quarter triplet at 120 BPM 16000.
TEST(Lv2Transport, HostileTempoAndSpeedFallBackToThePlainTime) {
    struct Case {
        const char* what;
        double bpm, speed, beat;
        std::size_t echo;
    };
    const Case cases[] = {
        {"1e-305 BPM", 1e-305, 1.0, 3.0, 14400},
        {"1e300 BPM at speed 1e300", 1e300, 1e300, 0.0, 14400},
        {"0.5 BPM", 0.5, 1.0, 0.5, 14400},
        {"5000 BPM", 5000.0, 1.0, 0.25, 14400},
        {"120 BPM at speed 1e308", 120.0, 1e308, 1e300, 16000},
        {"120 BPM at speed -1e308", 120.0, -1e308, -1e300, 16000},
        {"120 BPM from beat 1e308", 120.0, 1.0, 1e308, 16000},
    };
    for (const Case& c : cases) {
        LilvTestHost host;
        ASSERT_TRUE(host.ok());
        host.set_control("sync_delay", 1.0f);
        host.set_control("delay_l", 0.3f);
        host.set_control("delay_r", 0.3f);
        host.send_transport(c.bpm, c.speed, c.beat);
        EXPECT_EQ(echo_onset(host, 48000.0, 0.35), c.echo) << c.what;
    }
}

// The longest delays at high rates: the component is created before the host's rate
// is known, and moves its delay lines to that rate when it is initialised.
TEST(Lv2Instance, LongestDelayAtHighRates) {
    for (double rate : {96000.0, 192000.0}) {
        HostOptions options;
        options.sample_rate = rate;
        LilvTestHost host(options);
        host.set_control("delay_l", 3.5f);
        host.set_control("delay_r", 3.5f);
        // From the initial 0.25 s the glide takes a little over 4 s to reach 3.5 s.
        EXPECT_EQ(echo_onset(host, rate, 3.5, 6.0), static_cast<std::size_t>(rate * 3.5)) << "at " << rate << " Hz";
    }
}

// A host may run more frames than the component takes per slice (here: no
// options feature, so the plug-in's own 4096): the plug-in splits the run, and
// the sound is that of a host running slices of 4096.
TEST(Lv2Instance, RunsLongerThanTheComponentsSliceAreSplit) {
    const Stereo in = burst(48000, 20000);
    HostOptions sliced;
    sliced.max_block = 4096;
    HostOptions unbounded;
    unbounded.max_block = 8192;
    unbounded.provide_options = false;
    LilvTestHost a(sliced), b(unbounded);
    ASSERT_TRUE(a.ok() && b.ok());
    set_stepping_scan(a);
    set_stepping_scan(b);
    EXPECT_TRUE(same(render(a, in, {4096}), render(b, in, {8192})));
}

TEST(Lv2Instance, EveryBlockLengthRendersSound) {
    for (std::uint32_t block : {1u, 7u, 64u, 512u, 4096u}) {
        LilvTestHost host;
        set_stepping_scan(host);
        const Stereo out = render(host, burst(24000, 4000), {block});
        ASSERT_TRUE(all_finite(out)) << block;
        float tail = 0.0f;
        for (std::size_t i = 6000; i < out.size(); ++i) tail = std::max(tail, std::fabs(out.l[i]));
        EXPECT_GT(tail, 1e-3f) << "no echo at block length " << block;
    }
}

// ---- the host's buffers -----------------------------------------------------------------

// Hosts hand the plug-in parts of their own buffers, process in place (input and output
// the same memory) and may run more frames than they announced as their maximum. The
// plug-in writes exactly the frames of each run, nothing before or after them, and
// sounds as with separate buffers.
TEST(Lv2Buffers, RunWritesOnlyItsFramesInPlaceAndBeyondTheMaximum) {
    constexpr std::size_t kGuard = 64;
    constexpr float kCanary = -1234.5f;
    const std::vector<std::uint32_t> blocks = {1, 7, 256, 1000, 513, 4096};  // maximum 256
    const Stereo in = burst(16000, 3000);
    HostOptions options;
    options.max_block = 256;
    LilvTestHost separate(options), in_place(options);
    ASSERT_TRUE(separate.ok() && in_place.ok());
    set_stepping_scan(separate);
    set_stepping_scan(in_place);

    Stereo expected{std::vector<float>(in.size()), std::vector<float>(in.size())};
    Stereo got = expected;
    std::vector<float> l, r;
    std::size_t at = 0;
    for (std::size_t b = 0; at < in.size(); ++b) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(blocks[b % blocks.size()], in.size() - at));
        // Separate buffers, the frames surrounded by canaries.
        std::vector<float> sl(n + 2 * kGuard, kCanary), sr = sl, dl = sl, dr = sl;
        std::copy_n(in.l.data() + at, n, sl.data() + kGuard);
        std::copy_n(in.r.data() + at, n, sr.data() + kGuard);
        separate.run_on(sl.data() + kGuard, sr.data() + kGuard, dl.data() + kGuard, dr.data() + kGuard, n);
        // In place: one buffer per channel is input and output.
        l.assign(n + 2 * kGuard, kCanary);
        r.assign(n + 2 * kGuard, kCanary);
        std::copy_n(in.l.data() + at, n, l.data() + kGuard);
        std::copy_n(in.r.data() + at, n, r.data() + kGuard);
        in_place.run_on(l.data() + kGuard, r.data() + kGuard, l.data() + kGuard, r.data() + kGuard, n);
        for (const std::vector<float>* buffer : {&dl, &dr, &l, &r}) {
            for (std::size_t i = 0; i < kGuard; ++i) {
                ASSERT_EQ((*buffer)[i], kCanary) << "written before the run's frames, block of " << n;
                ASSERT_EQ((*buffer)[kGuard + n + i], kCanary) << "written after the run's frames, block of " << n;
            }
        }
        std::copy_n(dl.data() + kGuard, n, expected.l.data() + at);
        std::copy_n(dr.data() + kGuard, n, expected.r.data() + at);
        std::copy_n(l.data() + kGuard, n, got.l.data() + at);
        std::copy_n(r.data() + kGuard, n, got.r.data() + at);
        at += n;
    }
    EXPECT_TRUE(all_finite(expected));
    EXPECT_TRUE(same(got, expected)) << "in place the plug-in sounds different";
}

// Whatever the host's notification buffer holds, the plug-in writes within it, also
// with both bitmaps, messages and a bank's values waiting at once.
TEST(Lv2Buffers, NotificationsStayWithinTheHostsCapacity) {
    ScratchFolder dir;
    write_png(dir.file("a.png"), 256, 256, stripes);
    for (std::size_t capacity : {64u, 200u, 1000u, 4096u, 65536u}) {
        HostOptions options;
        options.notify_capacity = capacity;
        LilvTestHost host(options);
        ASSERT_TRUE(host.ok()) << capacity;
        host.send_set_path(kTsv + "bitmapL", dir.file("a.png"));
        host.send_bitmap_operation(1, 54);
        host.send_set_path(kTsv + "bankImport", dir.file("missing.xml"));
        host.send_set_path(kTsv + "bitmapR", "relative.png");
        host.send_get();
        host.settle();
        host.send_get();
        host.settle();
        EXPECT_FALSE(host.notify_overrun()) << "capacity " << capacity;
    }
}

// ---- real-time rules ----------------------------------------------------------------

TEST(Lv2Realtime, RunAllocatesNothing) {
    ScratchFolder dir;
    write_png(dir.file("a.png"), 256, 256, stripes);
    LilvTestHost host;
    ASSERT_TRUE(host.ok());
    set_stepping_scan(host);
    const std::uint32_t blocks[] = {1, 7, 64, 512, 4096};
    std::vector<float> in(4096, 0.1f), out_l(4096), out_r(4096);
    for (int round = 0; round < 3; ++round) {
        for (std::uint32_t n : blocks) {
            host.send_time_position(100.0 + round, 1.0, round, 0.5f);
            if (n == 64) host.send_set_path(kTsv + "bitmapL", dir.file("a.png"));  // worker job, then PNG back
            if (n == 512) host.send_bitmap_operation(1, 54);
            if (n == 7) host.send_get();
            if (n == 1) host.send_set_int(kTsv + "program", round % 2);
            if (n == 4096) host.send_program_rename(round, "Round");
            host.run(in.data(), in.data(), out_l.data(), out_r.data(), n);
            EXPECT_EQ(host.last_run_allocations(), 0u) << "block of " << n << " in round " << round;
        }
    }
    EXPECT_FALSE(host.last_png(0).empty());  // the paths above were really taken
    EXPECT_FALSE(host.last_png(1).empty());
}

// ---- host transport -------------------------------------------------------------------

TEST(Lv2Transport, SyncScanFollowsTheHostsTempo) {
    ScratchFolder dir;
    write_png(dir.file("a.png"), 256, 256, stripes);
    auto render_at = [&](float sync, double bpm) {
        LilvTestHost host;
        load_bitmap(host, 0, dir.file("a.png"));
        load_bitmap(host, 1, dir.file("a.png"));
        set_stepping_scan(host);
        host.set_control("step_time", 0.07f);
        host.set_control("sync_scan", sync);
        host.reset();
        host.send_time_position(bpm, 1.0, 0, 0.0f);
        return render(host, burst(48000, 10000), {256});
    };
    EXPECT_FALSE(same(render_at(1.0f, 120.0), render_at(1.0f, 60.0))) << "Sync Scan ignores the tempo";
    EXPECT_TRUE(same(render_at(0.0f, 120.0), render_at(0.0f, 60.0))) << "the tempo acts without Sync Scan";
}

// ---- bitmaps through patch messages and the worker ----------------------------------

TEST(Lv2Bitmaps, LoadChangesTheSoundAndReachesTheUi) {
    ScratchFolder dir;
    write_png(dir.file("a.png"), 256, 256, stripes);
    LilvTestHost host;
    set_stepping_scan(host);
    const Stereo in = burst(24000, 4000);
    const Stereo before = render(host, in, {512});

    load_bitmap(host, 0, dir.file("a.png"));
    EXPECT_TRUE(has_message(host, "Bitmap L loaded from " + dir.file("a.png")));
    EXPECT_TRUE(is_png(host.last_png(0)));
    bool path_echoed = false;  // hosts' file choosers show the file from this patch:Set
    for (const auto& n : host.notifications())
        if (n.property == kTsv + "bitmapL" && n.value_type == LV2_ATOM__Path && n.text() == dir.file("a.png"))
            path_echoed = true;
    EXPECT_TRUE(path_echoed);

    host.reset();
    const Stereo after = render(host, in, {512});
    EXPECT_FALSE(same(before, after));
}

TEST(Lv2Bitmaps, OperationsAndSaveWorkOnTheRightChannel) {
    ScratchFolder dir;
    LilvTestHost host;
    host.send_get();
    host.settle();
    const auto left = host.last_png(0);
    const auto right = host.last_png(1);
    ASSERT_TRUE(is_png(left));
    ASSERT_TRUE(is_png(right));

    host.send_bitmap_operation(1, 54);  // invert R
    host.settle();
    EXPECT_NE(host.last_png(1), right);
    EXPECT_EQ(host.last_png(0), left);

    host.send_bitmap_save(1, dir.file("r.png"));
    host.settle();
    EXPECT_TRUE(has_message(host, "Bitmap R saved to"));
    EXPECT_EQ(read_bytes(dir.file("r.png")), host.last_png(1));
}

// Requests that cannot be carried out change nothing that is heard, and say why.
TEST(Lv2Bitmaps, BadRequestsKeepTheSoundAndSaySo) {
    ScratchFolder dir;
    write_png(dir.file("a.png"), 256, 256, stripes);
    { std::ofstream(dir.file("text.png")) << "this is not an image"; }
    struct Case {
        const char* what;
        void (*send)(LilvTestHost&, const ScratchFolder&);
        bool by_worker;  // refused on the worker (logged there) rather than in run()
    };
    const Case cases[] = {
        {"missing file", [](LilvTestHost& h, const ScratchFolder& d) { h.send_set_path(kTsv + "bitmapL", d.file("none.png")); }, true},
        {"not a PNG", [](LilvTestHost& h, const ScratchFolder& d) { h.send_set_path(kTsv + "bitmapR", d.file("text.png")); }, true},
        {"a folder", [](LilvTestHost& h, const ScratchFolder& d) { h.send_set_path(kTsv + "bitmapL", d.root().string()); }, true},
        {"relative path", [](LilvTestHost& h, const ScratchFolder&) { h.send_set_path(kTsv + "bitmapL", "a.png"); }, false},
        {"bank that is not one", [](LilvTestHost& h, const ScratchFolder& d) { h.send_set_path(kTsv + "bankImport", d.file("text.png")); }, true},
        {"no such channel", [](LilvTestHost& h, const ScratchFolder&) { h.send_bitmap_operation(5, 54); }, false},
        {"unknown operation", [](LilvTestHost& h, const ScratchFolder&) { h.send_bitmap_operation(0, 999); }, true},
        {"negative operation", [](LilvTestHost& h, const ScratchFolder&) { h.send_bitmap_operation(1, -1); }, true},
        {"unknown property", [](LilvTestHost& h, const ScratchFolder& d) { h.send_set_path(kTsv + "volume", d.file("a.png")); }, false},
        {"save into a missing folder", [](LilvTestHost& h, const ScratchFolder& d) { h.send_bitmap_save(0, d.file("no/such/dir.png")); }, true},
    };
    const Stereo in = burst(24000, 4000);
    for (const auto& c : cases) {
        // Two hosts with the same history, but for the one request.
        LilvTestHost host, twin;
        for (LilvTestHost* h : {&host, &twin}) {
            set_stepping_scan(*h);
            load_bitmap(*h, 0, dir.file("a.png"));
            h->clear_notifications();
        }
        c.send(host, dir);
        host.settle();
        twin.settle();
        EXPECT_FALSE(host.messages().empty()) << c.what;
        if (c.by_worker) {
            EXPECT_TRUE(logged_error(host)) << c.what;
        }
        EXPECT_TRUE(same(render(host, in, {512}), render(twin, in, {512}))) << c.what;
    }
}

// More refusals in one cycle than the plug-in queues: every one is told, or the last
// line says how many more there were; never a silent loss.
TEST(Lv2Messages, EveryRefusalOfACycleIsToldOrCounted) {
    struct Case {
        const char* what;
        void (*send)(LilvTestHost&);
        const char* answer;  // part of each refusal
    };
    const Case cases[] = {
        {"refused at once", [](LilvTestHost& h) { h.send_set_int(kTsv + "program", 99); }, "program slot"},
        {"refused by the worker", [](LilvTestHost& h) { h.send_set_path(kTsv + "bitmapL", "/nonexistent/none.png"); }, "none.png"},
    };
    for (const Case& c : cases) {
        for (const int count : {16, 17, 40}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(count));
            LilvTestHost host;
            for (int i = 0; i < count; ++i) c.send(host);
            host.settle();
            int told = 0, more_lines = 0, more = 0;
            for (const std::string& m : host.messages()) {
                if (m.find(c.answer) != std::string::npos) ++told;
                const std::size_t at = m.find(" more message");
                if (at != std::string::npos) {
                    ++more_lines;
                    EXPECT_EQ(m, host.messages().back()) << "the count is not the last line";
                    more = std::atoi(m.c_str() + m.rfind(' ', at - 1) + 1);
                }
            }
            EXPECT_LE(more_lines, 1);
            EXPECT_EQ(told + more, count);
            EXPECT_GE(told, std::min(count, 16));
        }
    }
}

TEST(Lv2Bitmaps, WorkerOnItsOwnThreadWhileAudioRuns) {
    ScratchFolder dir;
    write_png(dir.file("a.png"), 256, 256, stripes);
    write_png(dir.file("b.png"), 300, 200, [](int x, int y) { return static_cast<std::uint32_t>((x ^ y) * 0x010101); });
    HostOptions options;
    options.threaded_worker = true;
    LilvTestHost host(options);
    set_stepping_scan(host);
    std::vector<float> in(256, 0.2f), out_l(256), out_r(256);
    for (int i = 0; i < 400; ++i) {
        if (i % 40 == 0) host.send_set_path(kTsv + ((i / 40) % 2 ? "bitmapL" : "bitmapR"), dir.file(i % 80 ? "a.png" : "b.png"));
        if (i % 25 == 0) host.send_bitmap_operation(i % 2, 100 + i % 3);
        host.run(in.data(), in.data(), out_l.data(), out_r.data(), 256);
        ASSERT_TRUE(std::isfinite(out_l[255]) && std::isfinite(out_r[255]));
    }
    host.settle();
    EXPECT_TRUE(is_png(host.last_png(0)));
    EXPECT_TRUE(is_png(host.last_png(1)));
}

TEST(Lv2Bitmaps, TooSmallANotificationBufferIsReported) {
    ScratchFolder dir;
    write_png(dir.file("a.png"), 256, 256, stripes);
    HostOptions options;
    options.notify_capacity = 4096;
    LilvTestHost host(options);
    load_bitmap(host, 0, dir.file("a.png"));
    EXPECT_TRUE(host.last_png(0).empty());
    EXPECT_TRUE(has_message(host, "too small"));
}

// ---- preset banks ----------------------------------------------------------------------

TEST(Lv2Banks, ExportThenImportRestoresTheProgramsAndTellsTheUi) {
    ScratchFolder dir;
    LilvTestHost host;
    host.set_control("delay_l", 1.5f);
    host.run_silence(64);  // the value reaches the effect and its slot 0
    host.send_set_path(kTsv + "bankExport", dir.file("bank.xml"));
    host.settle();
    ASSERT_TRUE(has_message(host, "exported"));

    LilvTestHost other;
    other.send_set_path(kTsv + "bankImport", dir.file("bank.xml"));
    other.settle();
    EXPECT_TRUE(has_message(other, "imported"));
    std::vector<float> values;
    for (const auto& n : other.notifications())
        if (n.property == kTsv + "parameterValues") {
            const auto* body = reinterpret_cast<const LV2_Atom_Vector_Body*>(n.value.data());
            const auto* floats = reinterpret_cast<const float*>(body + 1);
            values.assign(floats, floats + (n.value.size() - sizeof *body) / sizeof(float));
        }
    ASSERT_EQ(values.size(), 55u);
    EXPECT_FLOAT_EQ(values[2], 1.5f);  // Delay L, from the bank's slot 0
}

// ---- state -----------------------------------------------------------------------------

// The effect's reset leaves some running state in place (delay read positions,
// the scan's filter targets), so two instances are compared with the same run
// history: the saved one since its start, the reopened one since its restore.
TEST(Lv2State, ARestoredSessionSoundsAsItWasSaved) {
    ScratchFolder dir;
    write_png(dir.file("a.png"), 256, 256, stripes);
    write_png(dir.file("b.png"), 128, 64, [](int x, int y) { return static_cast<std::uint32_t>(x * 0x020000 + y * 0x000400); });
    // The controls of the session. Its bank's slot 0 holds them too: importing the
    // bank then leaves the effect where the ports are, as the editor would (it
    // writes the values it is sent to the ports), and the saved ports are what plays.
    const auto set_session_controls = [](LilvTestHost& host) {
        host.set_control("feedback_ll", 0.6f);
        host.set_control("feedback_rl", 0.3f);
        host.set_control("filter_order", 31.0f);
        host.set_control("sat_l", 0.4f);
    };
    // A bank whose slot 3 differs from the fresh slots.
    {
        LilvTestHost exporter;
        set_session_controls(exporter);
        exporter.run_silence(64);
        exporter.send_set_path(kTsv + "bankExport", dir.file("fresh.xml"));
        exporter.settle();
    }
    const auto fresh = read_bytes(dir.file("fresh.xml"));
    std::string bank(fresh.begin(), fresh.end());
    std::size_t at = 0;
    for (int slot = 0; slot <= 3; ++slot) at = bank.find("<Preset name=\"Default\"", at + 1);
    ASSERT_NE(at, std::string::npos);
    bank.replace(at, std::strlen("<Preset name=\"Default\""), "<Preset name=\"Slot Three\"");
    { std::ofstream(dir.file("bank.xml")) << bank; }

    // The controls are set before the first run, as a restore sets them: the tiny
    // values that circulate in the feedback loops then share their history.
    LilvTestHost saved;
    set_session_controls(saved);
    saved.send_set_path(kTsv + "bankImport", dir.file("bank.xml"));
    saved.settle();
    load_bitmap(saved, 0, dir.file("a.png"));
    load_bitmap(saved, 1, dir.file("b.png"));
    saved.send_bitmap_operation(0, 101);
    saved.settle();  // four settles in all
    const std::string session = saved.save_state_string(dir.root().string());
    ASSERT_FALSE(session.empty());

    LilvTestHost reopened, unrestored;
    ASSERT_TRUE(reopened.restore_state_string(session));
    EXPECT_FLOAT_EQ(reopened.control(reopened.port_index("filter_order")), 31.0f);
    for (LilvTestHost* h : {&reopened, &unrestored})
        for (int i = 0; i < 4; ++i) h->settle();

    // Now the scan steps through the bitmaps.
    const Stereo in = burst(48000, 8000);
    std::vector<Stereo> out;
    for (LilvTestHost* h : {&saved, &reopened, &unrestored}) {
        set_stepping_scan(*h);
        out.push_back(render(*h, in, {512}));
    }
    EXPECT_TRUE(same(out[0], out[1])) << "the reopened session sounds different";
    EXPECT_FALSE(same(out[0], out[2])) << "the session made no difference: the comparison shows nothing";

    // The 16 program slots came along too: both save the same bank.
    const std::string again = reopened.save_state_string(dir.root().string());
    EXPECT_NE(again.find("Slot Three"), std::string::npos);
    EXPECT_EQ(again, saved.save_state_string(dir.root().string()));
}

// A retrieve function serving a fixed table of keys.
struct FakeState {
    struct Entry {
        std::string key;
        std::vector<std::uint8_t> value;
        std::string type;
    };
    LilvTestHost* host;
    std::vector<Entry> entries;

    static const void* retrieve(LV2_State_Handle h, std::uint32_t key, std::size_t* size, std::uint32_t* type,
                                std::uint32_t* flags) {
        auto* self = static_cast<FakeState*>(h);
        for (const auto& e : self->entries) {
            if (self->host->map(e.key.c_str()) != key) continue;
            *size = e.value.size();
            *type = self->host->map(e.type.c_str());
            *flags = LV2_STATE_IS_POD;
            return e.value.data();
        }
        return nullptr;
    }
};

std::vector<std::uint8_t> text_value(const std::string& text, bool terminated = true) {
    std::vector<std::uint8_t> v(text.begin(), text.end());
    if (terminated) v.push_back(0);
    return v;
}

// A state holding only the bitmap texts restores the bitmaps: the same image as
// when the file is loaded.
TEST(Lv2State, BitmapTextsAloneRestoreTheBitmaps) {
    ScratchFolder dir;
    write_png(dir.file("a.png"), 200, 100, stripes);
    LilvTestHost loaded;
    load_bitmap(loaded, 1, dir.file("a.png"));
    const auto expected = loaded.last_png(1);
    ASSERT_TRUE(is_png(expected));

    LilvTestHost restored;
    restored.send_get();
    restored.settle();
    const auto before = restored.last_png(0);
    FakeState state{&restored, {{kTsv + "Bitmap64R", text_value(base64(read_bytes(dir.file("a.png")))), LV2_ATOM__String}}};
    ASSERT_EQ(restored.state_interface()->restore(restored.handle(), &FakeState::retrieve, &state, 0, nullptr),
              LV2_STATE_SUCCESS);
    restored.settle();  // the restore sends both images to the UI
    EXPECT_EQ(restored.last_png(1), expected);
    EXPECT_EQ(restored.last_png(0), before);
    EXPECT_TRUE(restored.messages().empty());
}

TEST(Lv2State, GarbageLeavesTheInstanceWorkingAndSaysSo) {
    const std::string s = LV2_ATOM__String;
    const std::string i = LV2_ATOM__Int;
    struct Case {
        const char* what;
        std::vector<FakeState::Entry> entries;
    };
    const std::vector<Case> cases = {
        {"bitmap not base64", {{kTsv + "Bitmap64L", text_value("!!!not base64 at all!!!"), s}}},
        {"bitmap base64 of no PNG", {{kTsv + "Bitmap64R", text_value("aGVsbG8gd29ybGQ="), s}}},
        {"bitmap of the wrong type", {{kTsv + "Bitmap64L", {1, 0, 0, 0}, i}}},
        {"bitmap unterminated", {{kTsv + "Bitmap64R", text_value("iVBORw0KGgo", false), s}}},
        {"bank not XML", {{kTsv + "bank", text_value("<<<< this is no bank"), s}}},
        {"bank of another kind", {{kTsv + "bank", text_value("<?xml version=\"1.0\"?><other/>"), s}}},
    };
    ScratchFolder dir;
    write_png(dir.file("a.png"), 256, 256, stripes);
    const Stereo in = burst(24000, 4000);
    for (const auto& c : cases) {
        LilvTestHost host, twin;
        for (LilvTestHost* h : {&host, &twin}) {
            set_stepping_scan(*h);
            load_bitmap(*h, 0, dir.file("a.png"));
            h->clear_notifications();
            h->clear_log();
        }
        FakeState state{&host, c.entries};
        EXPECT_EQ(host.state_interface()->restore(host.handle(), &FakeState::retrieve, &state, 0, nullptr),
                  LV2_STATE_SUCCESS)
            << c.what;
        host.settle();
        twin.settle();
        EXPECT_FALSE(host.messages().empty()) << c.what;
        EXPECT_TRUE(logged_error(host)) << c.what;
        EXPECT_TRUE(same(render(host, in, {512}), render(twin, in, {512}))) << c.what;
    }
    // An empty state (a host's "reset") is no error.
    LilvTestHost host;
    FakeState empty{&host, {}};
    host.state_interface()->restore(host.handle(), &FakeState::retrieve, &empty, 0, nullptr);
    host.settle();
    EXPECT_TRUE(host.messages().empty());
    EXPECT_FALSE(logged_error(host));
}

// ---- hosts that offer less -----------------------------------------------------------------

TEST(Lv2Host, RendersTheSameWhateverFeaturesTheHostOffers) {
    const Stereo in = burst(24000, 4000);
    LilvTestHost full;
    set_stepping_scan(full);
    const Stereo reference = render(full, in, {512});
    struct Case {
        const char* what;
        HostOptions options;
    };
    std::vector<Case> cases(5);
    cases[0] = {"no URID map", {}};
    cases[0].options.provide_map = false;
    cases[1] = {"no worker", {}};
    cases[1].options.provide_worker = false;
    cases[2] = {"no log", {}};
    cases[2].options.provide_log = false;
    cases[3] = {"no options", {}};
    cases[3].options.provide_options = false;
    cases[4] = {"a feature without a URI first", {}};
    cases[4].options.null_uri_feature = true;
    for (auto& c : cases) {
        LilvTestHost host(c.options);
        ASSERT_TRUE(host.ok()) << c.what;
        set_stepping_scan(host);
        EXPECT_TRUE(same(render(host, in, {512}), reference)) << c.what;
        // What the host does offer is found, wherever it stands in the list.
        host.send_get();
        host.settle();
        EXPECT_EQ(host.notifications().empty(), !c.options.provide_map) << c.what;
    }
}

TEST(Lv2Host, WithoutAWorkerBitmapRequestsAreRefusedAloud) {
    HostOptions options;
    options.provide_worker = false;
    LilvTestHost host(options);
    host.send_set_path(kTsv + "bitmapL", "/tmp/a.png");
    host.run_silence(64);
    EXPECT_TRUE(has_message(host, "no worker"));
}

// ---- ports ------------------------------------------------------------------------------------

TEST(Lv2Ports, ScanOutputsReportTheMovingScan) {
    ScratchFolder dir;
    write_png(dir.file("a.png"), 256, 256, stripes);
    LilvTestHost host;
    load_bitmap(host, 0, dir.file("a.png"));
    host.set_control("step_time", 0.005f);
    const std::uint32_t scan_l = host.port_index("scan_l");
    std::vector<float> seen;
    for (int i = 0; i < 100; ++i) {
        host.run_silence(480);
        seen.push_back(host.control(scan_l));
    }
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_GT(seen.size(), 5u);
    EXPECT_GE(seen.front(), 0.0f);
    EXPECT_LE(seen.back(), 1.0f);
    // The scan's place follows its input port: a host's change takes effect.
    host.set_control("step_time", 0.0f);
    host.set_control("bmp_lp_idx_l", 0.9f);
    host.run_silence(480);
    host.run_silence(4000);
    EXPECT_NEAR(host.control(scan_l), 0.9f, 0.1f);
}

}  // namespace
}  // namespace tsv::test
