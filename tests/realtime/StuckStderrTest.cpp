// A host without a log whose standard error is a pipe that nobody drains: the order
// changes' lines fill the pipe, and whoever writes them blocks. That must be the
// worker, never run(): the audio keeps running.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LilvTestHost.h"

namespace {

using namespace std::chrono_literals;

// Standard error, kept aside while a test replaces it and put back at the end.
class SavedStderr {
public:
    SavedStderr() : saved_(::dup(STDERR_FILENO)) {}
    ~SavedStderr() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    SavedStderr(const SavedStderr&) = delete;
    SavedStderr& operator=(const SavedStderr&) = delete;

private:
    int saved_;
};

// Standard error becomes a small pipe that nobody reads, until release(): then it
// becomes /dev/null and the pipe is read until its last writer is done, which lets
// a writer blocked on it finish.
class StuckPipe {
public:
    StuckPipe() {
        int ends[2] = {-1, -1};
        if (::pipe(ends) != 0) return;
        ::fcntl(ends[1], F_SETPIPE_SZ, 4096);  // full after about a hundred lines
        read_end_ = ends[0];
        ::dup2(ends[1], STDERR_FILENO);
        ::close(ends[1]);
    }
    ~StuckPipe() { release(); }
    StuckPipe(const StuckPipe&) = delete;
    StuckPipe& operator=(const StuckPipe&) = delete;

    bool ok() const { return read_end_ >= 0; }

    // What was written into the pipe.
    std::string release() {
        if (read_end_ < 0) return text_;
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::close(null);
        char buffer[4096];
        for (ssize_t n; (n = ::read(read_end_, buffer, sizeof buffer)) > 0;)
            text_.append(buffer, static_cast<std::size_t>(n));
        ::close(read_end_);
        read_end_ = -1;
        return text_;
    }

private:
    int read_end_ = -1;
    std::string text_;
};

TEST(StuckStderr, RunGoesOnWhileTheOrderLinesCannotBeWritten) {
    const SavedStderr real_stderr;   // back once the host (and its worker) is gone
    tsv::test::HostOptions options;
    options.provide_log = false;      // the lines go to standard error
    options.threaded_worker = true;
    tsv::test::LilvTestHost host(options);
    ASSERT_TRUE(host.ok());
    host.set_control("step_time", 0.001f);   // a coefficient step in every control block
    const std::uint32_t order = host.port_index("filter_order");

    // 3000 order changes of each lattice: some 180 kB of lines for a 4 kB pipe.
    constexpr int kCycles = 3000;
    std::atomic<int> cycles{0};
    StuckPipe pipe;
    ASSERT_TRUE(pipe.ok());
    std::thread audio([&] {
        std::vector<float> in(64, 0.0f), out_l(64), out_r(64);
        for (int i = 0; i < kCycles; ++i) {
            host.control(order) = i % 2 == 0 ? 2.0f : 80.0f;
            host.run(in.data(), in.data(), out_l.data(), out_r.data(), 64);
            cycles.store(i + 1);
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (cycles.load() < kCycles && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    const int done_in_time = cycles.load();
    const std::string written = pipe.release();  // unblocks whoever waits on the pipe
    audio.join();

    EXPECT_EQ(done_in_time, kCycles) << "run() blocked on standard error";
    // The lines did go to standard error, from the worker, until the pipe was full.
    EXPECT_GE(written.size(), 4096u);
    EXPECT_NE(written.find("UnitWarpedLattice::SetOrder(80)\n"), std::string::npos);
}

}  // namespace
