// The audio thread never takes a lock, waits, calls the system, allocates or throws:
// not in the engine's process_audio, not in the component's render, not in the LV2
// plug-in's run(), at any block size, while another thread changes the bitmaps and
// imports banks. The entry points are interposed (SystemCallGuard); the first tests
// show that the interposition catches each kind of call, so that the others cannot
// pass for want of seeing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <linux/futex.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/thread/mutex.hpp>

#include "dsp/OrderChangeLog.h"
#include "engine/EffectTessivar.h"
#include "platform/au/ComponentHost.h"
#include "platform/bundle/BundleRegistry.h"
#include "plugin/fxtsvrEntry.h"
#include "plugin/fxtsvrProperties.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SystemCallGuard.h"
#ifdef TSV_REALTIME_LV2
#include <lv2/state/state.h>

#include "tests/support/LilvTestHost.h"
#endif

namespace {

using tsv::test::SystemCallGuard;

const std::string kResources = TSV_RESOURCE_SOURCE_DIR;

// ---- the interposition sees what it must ---------------------------------------------

struct DeliberateCall {
    const char* name;
    const char* expected;  // part of SystemCallGuard::calls()
    std::function<void()> call;
};

std::ostream& operator<<(std::ostream& out, const DeliberateCall& c) { return out << c.name; }

std::vector<DeliberateCall> deliberate_calls() {
    static std::mutex mutex;
    static boost::mutex boost_mutex;
    static std::condition_variable condition;
    static int futex_word = 0;
    static const int null_fd = ::open("/dev/null", O_RDWR);
    static std::FILE* const null_file = std::fopen("/dev/null", "w");
    return {
        {"std::mutex", "pthread_mutex_lock", [] { std::lock_guard<std::mutex> lock(mutex); }},
        {"boost::mutex", "pthread_mutex_lock", [] { boost::mutex::scoped_lock lock(boost_mutex); }},
        {"try_lock", "pthread_mutex_trylock", [] { if (mutex.try_lock()) mutex.unlock(); }},
        {"condition wait", "pthread_cond_", [] {
             std::unique_lock<std::mutex> lock(mutex);
             condition.wait_for(lock, std::chrono::microseconds(1));
         }},
        {"condition notify", "pthread_cond_signal", [] { condition.notify_one(); }},
        {"futex", "syscall", [] { ::syscall(SYS_futex, &futex_word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }},
        {"sleep", "nanosleep", [] { std::this_thread::sleep_for(std::chrono::microseconds(1)); }},
        {"yield", "sched_yield", [] { std::this_thread::yield(); }},
        {"write", "write", [] { [[maybe_unused]] const auto n = ::write(null_fd, "x", 1); }},
        {"read", "read", [] {
             char c;
             [[maybe_unused]] const auto n = ::read(null_fd, &c, 1);
         }},
        {"open", "open", [] { ::close(::open("/dev/null", O_RDONLY)); }},
        {"fprintf", "printf", [] { std::fprintf(null_file, "%d\n", 1); }},
        {"fputs", "fputs", [] {
             static const std::string text = "a line";   // not a constant: stays fputs
             std::fputs(text.c_str(), null_file);
         }},
        {"fwrite", "fwrite", [] { std::fwrite("ab", 1, 2, null_file); }},
        {"new", "operator new", [] {
             static volatile std::size_t size = 3;
             std::vector<int> v(size);
             v[0] = 1;
         }},
        {"throw", "__cxa_allocate_exception", [] {
             try {
                 throw std::runtime_error("x");
             } catch (const std::exception&) {
             }
         }},
        {"the analyser's lock for threads that may wait", "pthread_mutex_lock", [] {
             static const std::unique_ptr<vx::EffectTessivar> effect = [] {
                 REGISTER_BUNDLE(kResources);
                 auto e = std::make_unique<vx::EffectTessivar>();
                 e->set_sample_rate(44100);
                 e->init(2);
                 return e;
             }();
             effect->get_imageanalyser(0)->get_width();
         }},
    };
}

class Interposition : public ::testing::TestWithParam<DeliberateCall> {};

TEST_P(Interposition, CatchesADeliberateCallInTheGuardedRegion) {
    const DeliberateCall& c = GetParam();
    c.call();  // once unguarded: first-use set-up does not count
    std::size_t count = 0;
    std::string calls;
    {
        SystemCallGuard guard;
        c.call();
        count = guard.count();
        calls = guard.calls();
    }
    EXPECT_GT(count, 0u);
    EXPECT_NE(calls.find(c.expected), std::string::npos) << calls;
}

INSTANTIATE_TEST_SUITE_P(EachKind, Interposition, ::testing::ValuesIn(deliberate_calls()),
                         [](const auto& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

TEST(InterpositionScope, CountsOnlyTheArmedThreadAndNotWhilePaused) {
    std::mutex mutex;
    std::atomic<bool> armed{false};
    std::atomic<int> locked{0};
    std::thread other([&] {
        while (!armed.load()) std::this_thread::yield();
        for (int i = 0; i < 100; ++i) {
            std::lock_guard<std::mutex> lock(mutex);
            ++locked;
        }
    });
    std::size_t count = 0;
    {
        SystemCallGuard guard;
        armed = true;
        while (locked.load() < 100) {
        }
        {
            SystemCallGuard::Pause pause;
            other.join();  // a wait of this thread's own, paused
        }
        count = guard.count();
    }
    EXPECT_EQ(count, 0u);
}

// ---- the audio thread in each front end ------------------------------------------------

constexpr int kBlockSizes[] = {1, 7, 64, 512, 4096};
constexpr double kRate = 44100.0;

// Changes bitmaps and imports banks on its own thread, round after round, until
// stopped; writes the recorded order-change lines away between its requests.
class ChangingThread {
public:
    using Request = std::function<void()>;

    explicit ChangingThread(std::vector<Request> requests) : requests_(std::move(requests)) {
        thread_ = std::thread([this] {
            while (!stop_.load()) {
                for (const Request& r : requests_) {
                    r();
                    usp::OrderChangeLog::instance().drain([this](std::string_view) { ++lines_; });
                }
                ++rounds_;
            }
        });
    }
    ~ChangingThread() { stop(); }

    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    int rounds() const { return rounds_.load(); }
    long lines() const { return lines_.load(); }

private:
    std::vector<Request> requests_;
    std::atomic<bool> stop_{false};
    std::atomic<int> rounds_{0};
    std::atomic<long> lines_{0};
    std::thread thread_;
};

// The settings under which every stage runs: pre-delays, reverse, cross feedback,
// compression and saturation, a coefficient step at every control block from both
// bitmaps, synced to the host's beat.
const std::pair<int, float> kBusySettings[] = {
    {0, 0.01f}, {1, 0.02f}, {2, 0.05f}, {3, 0.03f}, {4, 1.0f},   {6, 0.5f},  {7, 0.2f},
    {8, 0.2f},  {9, 0.5f},  {16, -30.0f}, {26, 0.8f}, {43, 0.001f}, {45, 0.5f}, {46, 1.0f},
};

// The order alternates from block to block, so that the lattices change their order
// on the audio thread.
float order_for(int block) { return block % 2 == 0 ? 15.0f : 40.0f; }

// Renders block after block, each inside a guard, until the other thread has
// finished two rounds of requests (and at least 64 blocks are done).
struct Rendered {
    std::size_t calls = 0;
    std::string what;
    int blocks = 0;
};

template <typename RenderBlock>
Rendered render_while_changing(const ChangingThread& other, int frames, RenderBlock&& render_block) {
    Rendered r;
    while (other.rounds() < 2 || r.blocks < 64) {
        SystemCallGuard guard;
        render_block(frames, r.blocks);
        if (guard.count() > 0 && r.what.size() < 400) r.what += guard.calls() + "; ";
        r.calls += guard.count();
        ++r.blocks;
    }
    return r;
}

class AudioThread : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        REGISTER_BUNDLE(kResources);
        // A bank to import: the default programs with audible settings in slot 0.
        vx::EffectTessivar source;
        source.set_sample_rate(44100);
        source.init(2);
        for (auto [index, value] : kBusySettings) source.set_parameter(index, value);
        source.export_to_xml(bank, true);
    }

    std::vector<float> in_left = std::vector<float>(4096), in_right = std::vector<float>(4096);
    std::vector<float> out_left = std::vector<float>(4096), out_right = std::vector<float>(4096);
    tsv::test::ScratchFolder files;
    const std::string bank = files.file("bank.xml");

    void fill_input(int frames, int block) {
        for (int i = 0; i < frames; ++i) {
            in_left[i] = (i + block) % 300 == 0 ? 1.0f : 0.0f;
            in_right[i] = 0.25f * static_cast<float>(((i + block) % 17) - 8) / 8.0f;
        }
    }
};

TEST_P(AudioThread, EngineProcessAudioNeverWaits) {
    const int frames = GetParam();
    vx::EffectTessivar effect;
    effect.set_sample_rate(44100);
    effect.init(2);
    for (auto [index, value] : kBusySettings) effect.set_parameter(index, value);
    usp::OrderChangeLog::instance().drain([](std::string_view) {});

    ChangingThread other({
        [&] { effect.set_bitmap_path("#1", 0); },
        [&] { effect.do_bitmap_processing(true, 54); },
        [&] { effect.set_bitmap_path((kResources + "/default_2.png").c_str(), 1); },
        [&] { effect.do_bitmap_processing(false, 102); },
        [&] { effect.set_bitmap64(0, effect.get_bitmap64(1).c_str()); },
        [&] { effect.import_from_xml(bank); },
        [&] { effect.do_bitmap_processing(true, 2); },
    });
    const Rendered r = render_while_changing(other, frames, [&](int n, int block) {
        fill_input(n, block);
        effect.set_parameter(42, order_for(block));
        effect.set_parameter(43, 0.001f);   // the imported bank may have set another
        const float* inputs[2] = {in_left.data(), in_right.data()};
        float* outputs[2] = {out_left.data(), out_right.data()};
        effect.process_audio(inputs, outputs, n, 2);
    });
    other.stop();

    EXPECT_EQ(r.calls, 0u) << r.what;
    // The lattices changed their order at coefficient steps, on this thread.
    const long lines = other.lines() + static_cast<long>(usp::OrderChangeLog::instance().drain([](std::string_view) {}));
    EXPECT_GE(lines, 2);
}

TEST_P(AudioThread, ComponentRenderNeverWaits) {
    const int frames = GetParam();
    au::ComponentHost host(fxtsvrEntry, kFxtsvrDescription);
    ASSERT_EQ(host.open(), au::noErr);
    ASSERT_EQ(host.configure(kRate, 4096), au::noErr);
    ASSERT_EQ(host.set_host_callbacks(true, true), au::noErr);
    ASSERT_EQ(host.initialize(), au::noErr);
    for (auto [index, value] : kBusySettings) host.set_parameter(static_cast<std::uint32_t>(index), value);
    host.set_parameter(50, 1.0f);  // Sync Scan: the host's tempo callbacks in use

    const auto set_text = [&host](au::AudioUnitPropertyID id, const std::string& text) {
        EXPECT_EQ(host.set_property(id, au::kAudioUnitScope_Global, 0, text.c_str(),
                                    static_cast<std::uint32_t>(text.size() + 1)),
                  au::noErr);
    };
    const auto operation = [&host](std::uint32_t channel, std::uint32_t code) {
        const std::uint32_t data[2] = {channel, code};
        EXPECT_EQ(host.set_property(kPropertyBitmapOperation, au::kAudioUnitScope_Global, 0, data, sizeof data),
                  au::noErr);
    };
    ChangingThread other({
        [&] { set_text(kPropertyLoadBitmapLeft, "#3"); },
        [&] { operation(0, 101); },
        [&] { set_text(kPropertyLoadBitmapRight, kResources + "/default_2.png"); },
        [&] { operation(1, 53); },
        [&] { set_text(kPropertyImportBank, bank); },
        [&] { operation(0, 2); },
    });
    float scan_before = 0.0f;
    host.get_parameter(32, scan_before);
    const Rendered r = render_while_changing(other, frames, [&](int n, int block) {
        fill_input(n, block);
        au::ComponentHost::Transport transport;
        transport.beat = block * 0.01;
        host.set_transport(transport);
        host.set_parameter(42, order_for(block));
        // A sample-accurate change too: the render cuts the block into slices.
        if (block % 3 == 0)
            host.schedule_parameter(45, 0.25f * static_cast<float>(block % 4), static_cast<std::uint32_t>(n / 2));
        const float* inputs[2] = {in_left.data(), in_right.data()};
        float* outputs[2] = {out_left.data(), out_right.data()};
        if (host.render(inputs, outputs, static_cast<std::uint32_t>(n)) != au::noErr) std::abort();
    });
    other.stop();

    EXPECT_EQ(r.calls, 0u) << r.what;
    EXPECT_GT(host.beat_and_tempo_calls(), 0);
    host.close();
}

#ifdef TSV_REALTIME_LV2

// Arms a guard for exactly the plug-in's own code on the audio thread.
class GuardProbe : public tsv::test::AudioThreadProbe {
public:
    void enter_plugin() override {
        if (depth_++ == 0) guard_.emplace();
    }
    void leave_plugin() override {
        if (--depth_ > 0) return;
        const std::size_t n = guard_->count();
        std::string text = n > 0 ? guard_->calls() : std::string();
        guard_.reset();
        calls += n;
        if (n > 0 && what.size() < 400) what += text + "; ";
    }

    std::size_t calls = 0;
    std::string what;

private:
    int depth_ = 0;
    std::optional<SystemCallGuard> guard_;
};

const std::string kTsv = "urn:vellacor:tessivar#";

LV2_State_Status store_nothing(LV2_State_Handle, std::uint32_t, const void*, std::size_t, std::uint32_t,
                               std::uint32_t) {
    return LV2_STATE_SUCCESS;
}

// The plug-in is a shared object the host loads: its calls reach the interposed
// entries too. Saving the state takes the plug-in's control lock.
TEST(InterpositionScope, ReachesTheCallsOfALoadedPlugin) {
    tsv::test::LilvTestHost host;
    ASSERT_TRUE(host.ok());
    const LV2_State_Interface* state = host.state_interface();
    ASSERT_NE(state, nullptr);
    std::string calls;
    {
        SystemCallGuard guard;
        state->save(host.handle(), store_nothing, nullptr, 0, nullptr);
        calls = guard.calls();
    }
    EXPECT_NE(calls.find("pthread_mutex_lock"), std::string::npos) << calls;
    EXPECT_NE(calls.find("operator new"), std::string::npos) << calls;
}

TEST_P(AudioThread, Lv2RunNeverWaits) {
    const auto frames = static_cast<std::uint32_t>(GetParam());
    tsv::test::HostOptions options;
    options.sample_rate = kRate;
    options.threaded_worker = true;   // the second thread: the host's worker
    tsv::test::LilvTestHost host(options);
    ASSERT_TRUE(host.ok());
    for (auto [index, value] : kBusySettings) host.control(static_cast<std::uint32_t>(index)) = value;
    GuardProbe probe;
    host.set_audio_thread_probe(&probe);

    // Requests go out every few cycles; the worker runs them while the audio goes on.
    const std::vector<std::function<void()>> requests = {
        [&] { host.send_set_path(kTsv + "bitmapL", kResources + "/default_2.png"); },
        [&] { host.send_bitmap_operation(0, 54); },
        [&] { host.send_set_path(kTsv + "bankImport", bank); },
        [&] { host.send_set_int(kTsv + "program", 3); },   // values and bitmaps of slot 3
        [&] { host.send_set_path(kTsv + "bitmapR", kResources + "/default_3.png"); },
        [&] { host.send_bitmap_operation(1, 2); },
        [&] { host.send_set_path(kTsv + "bankImport", bank); },
    };
    const std::uint32_t filter_order = host.port_index("filter_order");
    const int cycles = 8 * static_cast<int>(requests.size()) + 48;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        // The editor listens: the filter pictures' and meters' messages go out too.
        if (cycle % 16 == 0) host.send_set_int(kTsv + "monitor", 1);
        if (cycle % 8 == 0 && cycle / 8 < static_cast<int>(requests.size())) requests[cycle / 8]();
        host.control(filter_order) = order_for(cycle);
        host.control(43) = 0.001f;   // the imported bank may have set another Step Time
        fill_input(static_cast<int>(frames), cycle);
        host.run(in_left.data(), in_right.data(), out_left.data(), out_right.data(), frames);
    }
    host.settle(frames);
    host.set_audio_thread_probe(nullptr);

    EXPECT_EQ(probe.calls, 0u) << probe.what;
    if (static_cast<double>(cycles) * frames >= kRate / 20.0) {
        int states = 0;
        for (const auto& n : host.notifications()) states += n.property == kTsv + "filterState";
        EXPECT_GT(states, 0) << "no filter state was sent";
    }
    int loaded = 0;
    int imported = 0;
    for (const std::string& m : host.messages()) {
        loaded += m.find("loaded from") != std::string::npos;
        imported += m.find("Preset bank imported") != std::string::npos;
    }
    EXPECT_EQ(loaded, 2);
    EXPECT_EQ(imported, 2);
    // The worker wrote the lattices' order changes into the host's log.
    bool order_line = false;
    for (const std::string& line : host.log_lines())
        order_line = order_line || line.find("UnitWarpedLattice::SetOrder(40)") != std::string::npos;
    EXPECT_TRUE(order_line);
}

#endif  // TSV_REALTIME_LV2

INSTANTIATE_TEST_SUITE_P(BlockSizes, AudioThread, ::testing::ValuesIn(kBlockSizes),
                         [](const auto& info) { return "frames_" + std::to_string(info.param); });

}  // namespace
