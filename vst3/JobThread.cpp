/*
 * One worker serves the newest program request first, then one queued job per round, and sleeps
 * when neither is there. It gives up mutex_ while a callback runs, so a job may itself call
 * post(). drain() notes the posted and requested counts and waits until the done counts reach
 * them.
 */
#include "vst3/JobThread.h"

namespace tsv::vst3 {

JobThread::JobThread(std::function<void(int)> program_switch)
    : program_switch_(std::move(program_switch)), thread_([this] { run(); }) {}

// run() looks at stopping_ after it has found no program and no job, so jobs still queued are run
// before the join returns.
JobThread::~JobThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void JobThread::post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
        ++jobs_posted_;
    }
    wake_.notify_one();
}

void JobThread::drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    const std::uint64_t jobs = jobs_posted_;
    const std::uint64_t programs = program_requests_.load(std::memory_order_acquire);
    wake_.notify_one();
    idle_.wait(lock, [&] { return stopping_ || (jobs_done_ >= jobs && programs_done_ >= programs); });
}

void JobThread::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // The count first: a request that comes after it is done by a later round.
        const std::uint64_t requests = program_requests_.load(std::memory_order_acquire);
        const int program = requested_program_.exchange(-1, std::memory_order_acq_rel);
        if (program >= 0) {
            lock.unlock();
            program_switch_(program);
            lock.lock();
        }
        // Tested even without a program: request_program() stores the slot before it raises the
        // count, so the worker may take the slot in one round and see its count in the next.
        if (requests > programs_done_) {
            programs_done_ = requests;
            idle_.notify_all();
        }
        if (program >= 0) continue;
        if (!jobs_.empty()) {
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
            ++jobs_done_;
            idle_.notify_all();
            continue;
        }
        if (stopping_) return;
        // The timeout is needed because request_program() does not notify.
        wake_.wait_for(lock, kPollInterval);
    }
}

}  // namespace tsv::vst3
