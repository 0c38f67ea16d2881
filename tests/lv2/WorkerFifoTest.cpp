// Requests whose path is a FIFO: opening one for reading waits for a writer, opening one
// for writing waits for a reader. The plug-in must answer each request at once, with a
// message, and a state save meanwhile must not wait for the worker. Each step has a
// deadline; a plug-in that blocks is released afterwards by opening the FIFO's other end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "tests/support/LilvTestHost.h"
#include "tests/support/StalledReads.h"
#include "tests/support/TestFiles.h"

namespace tsv::test {
namespace {

using namespace std::chrono_literals;

const std::string kTsv = "urn:vellacor:tessivar#";
constexpr auto kDeadline = 3s;

// Opens both ends of a FIFO again and again, draining it and closing it, until destroyed:
// whatever waits to open it goes on, and a reader then sees the end of the file.
class FifoRelease {
public:
    explicit FifoRelease(const std::string& path)
        : pulse_([this, path] {
              char buffer[65536];
              while (!stop_) {
                  const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
                  for (int i = 0; i < 10 && fd >= 0; ++i) {
                      while (::read(fd, buffer, sizeof buffer) > 0) {
                      }
                      std::this_thread::sleep_for(1ms);
                  }
                  if (fd >= 0) ::close(fd);
                  std::this_thread::sleep_for(1ms);
              }
          }) {}
    ~FifoRelease() {
        stop_ = true;
        pulse_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread pulse_;
};

struct Request {
    const char* what;
    std::function<void(LilvTestHost&, const std::string& fifo)> send;
    const char* answer;  // part of the message
};

TEST(Lv2WorkerFifos, RequestsAnswerAtOnceAndStateSavesGoOn) {
    std::signal(SIGPIPE, SIG_IGN);
    const Request requests[] = {
        {"bitmap load", [](LilvTestHost& h, const std::string& f) { h.send_set_path(kTsv + "bitmapL", f); }, "FIFO"},
        {"bank import", [](LilvTestHost& h, const std::string& f) { h.send_set_path(kTsv + "bankImport", f); }, "FIFO"},
        {"bank export", [](LilvTestHost& h, const std::string& f) { h.send_set_path(kTsv + "bankExport", f); }, "FIFO"},
        {"bitmap save", [](LilvTestHost& h, const std::string& f) { h.send_bitmap_save(1, f); }, "FIFO"},
    };
    for (const Request& r : requests) {
        SCOPED_TRACE(r.what);
        ScratchFolder dir;
        const std::string fifo = dir.file("pipe");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        HostOptions options;
        options.threaded_worker = true;
        auto host = std::make_unique<LilvTestHost>(options);
        ASSERT_TRUE(host->ok());

        r.send(*host, fifo);
        host->run_silence(64);  // schedules the job; the worker thread takes it
        std::this_thread::sleep_for(50ms);
        auto saved = std::async(std::launch::async, [&] { return host->save_state_string(dir.root().string()); });
        const bool save_in_time = saved.wait_for(kDeadline) == std::future_status::ready;

        bool answered = false;
        for (auto until = std::chrono::steady_clock::now() + kDeadline;
             !answered && std::chrono::steady_clock::now() < until;) {
            host->run_silence(64);
            for (const std::string& m : host->messages()) answered = answered || m.find(r.answer) != std::string::npos;
            if (!answered) std::this_thread::sleep_for(5ms);
        }
        {
            // Whatever still waits on the FIFO goes on from here.
            FifoRelease release(fifo);
            EXPECT_TRUE(save_in_time) << "the state save waited for the worker";
            EXPECT_TRUE(answered) << "no answer within the deadline";
            EXPECT_FALSE(saved.get().empty());
            host->settle();
            host.reset();
        }
        struct stat after;
        ASSERT_EQ(::lstat(fifo.c_str(), &after), 0);
        EXPECT_TRUE(S_ISFIFO(after.st_mode)) << "the FIFO was replaced";
    }
}

}  // namespace
}  // namespace tsv::test

namespace tsv::test {
namespace {

// An export that cannot be done leaves nothing at its path and says why in words; one
// that can is a whole bank. A 250-character name leaves no room for a temporary name of
// that name and more in the same folder, where a staged write puts it.
TEST(Lv2BankExport, NeverLeavesAnEmptyFileAndSaysWhatFailed) {
    ScratchFolder dir;
    const std::string paths[] = {dir.file(std::string(250, 'b')), dir.file("missing/bank.xml"), dir.file("fine.xml")};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        LilvTestHost host;
        ASSERT_TRUE(host.ok());
        host.send_set_path(kTsv + "bankExport", path);
        host.settle();
        ASSERT_FALSE(host.messages().empty());
        const std::string message = host.messages().back();
        std::error_code ec;
        if (message.find("exported") != std::string::npos) {
            const auto bytes = read_bytes(path);
            const std::string text(bytes.begin(), bytes.end());
            EXPECT_NE(text.find("</Bank>"), std::string::npos);
        } else {
            EXPECT_FALSE(std::filesystem::exists(path, ec)) << message;
            EXPECT_EQ(message.find("status"), std::string::npos) << message;
        }
    }
}

}  // namespace
}  // namespace tsv::test

namespace tsv::test {
namespace {

// A request whose file never answers (a hung network mount) is answered once the read's
// deadline passes, and the worker then answers the requests that queued behind it.
TEST(Lv2WorkerDeadline, AFileThatNeverAnswersGetsAMessageAndLaterRequestsGoOn) {
    ScratchFolder dir;
    const std::string hung = dir.file("hung.png");
    write_png(hung, 8, 8, [](int x, int y) { return static_cast<std::uint32_t>(x * 30 + y); });
    const std::string bank = dir.file("after.xml");
    HostOptions options;
    options.threaded_worker = true;
    LilvTestHost host(options);
    ASSERT_TRUE(host.ok());
    StalledReads stall(hung);

    host.send_set_path(kTsv + "bitmapL", hung);
    host.run_silence(64);
    host.send_set_path(kTsv + "bankExport", bank);
    bool refused = false, exported = false;
    for (auto until = std::chrono::steady_clock::now() + 10s; !(refused && exported) && std::chrono::steady_clock::now() < until;) {
        host.run_silence(64);
        for (const std::string& m : host.messages()) {
            refused = refused || (m.find("does not answer") != std::string::npos && m.find(hung) != std::string::npos);
            exported = exported || m.find("exported") != std::string::npos;
        }
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(stall.stalled(), 1u);
    EXPECT_TRUE(refused) << "no answer for the file that never answers";
    EXPECT_TRUE(exported) << "the request after it was not answered";
    stall.release();
    host.settle();
}

}  // namespace
}  // namespace tsv::test
