#pragma once
// The processor's own worker thread: the work that must not run on the audio thread
// (bitmap loads, bank import and export, factory presets, program switches) runs here,
// one job at a time, and reaches process() through the handovers of plugin/.
//
// Jobs come from the host's threads (messages from the controller, state calls) through
// a queue under a lock. process() never takes that lock: it asks for a program switch
// through an atomic, which the thread looks at every kPollInterval and before it sleeps.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tsv::vst3 {

class JobThread {
public:
    static constexpr std::chrono::milliseconds kPollInterval{5};

    // program_switch: runs on the thread for each program process() asked for (the
    // newest one when several came in between).
    explicit JobThread(std::function<void(int)> program_switch);
    ~JobThread();
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    // Any thread but the audio thread.
    void post(std::function<void()> job);
    // Waits until every job posted before and every program asked for is done.
    void drain();

    // Audio thread: no allocation, no lock, no system call.
    void request_program(int slot) { requested_program_.store(slot, std::memory_order_release); }

private:
    void run();

    std::function<void(int)> program_switch_;
    std::atomic<int> requested_program_{-1};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace tsv::vst3
