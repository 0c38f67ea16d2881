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
#include <cstdint>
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
    // Waits until every job posted and every program asked for before the call is done
    // (not those asked for meanwhile: a host that keeps switching cannot hold it up).
    void drain();

    // Audio thread: no allocation, no lock, no system call.
    void request_program(int slot) {
        requested_program_.store(slot, std::memory_order_release);
        program_requests_.fetch_add(1, std::memory_order_acq_rel);
    }

private:
    void run();

    std::function<void(int)> program_switch_;
    std::atomic<int> requested_program_{-1};
    // Program requests asked for, and the count the thread had seen when it last switched.
    std::atomic<std::uint64_t> program_requests_{0};
    std::uint64_t programs_done_ = 0;  // under mutex_
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    std::uint64_t jobs_posted_ = 0;  // under mutex_
    std::uint64_t jobs_done_ = 0;    // under mutex_
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace tsv::vst3
