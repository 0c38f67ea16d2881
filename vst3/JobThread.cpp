#include "vst3/JobThread.h"

namespace tsv::vst3 {

JobThread::JobThread(std::function<void(int)> program_switch)
    : program_switch_(std::move(program_switch)), thread_([this] { run(); }) {}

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
    }
    wake_.notify_one();
}

void JobThread::drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] {
        return stopping_ || (jobs_.empty() && !busy_ && requested_program_.load(std::memory_order_acquire) < 0);
    });
}

void JobThread::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        const int program = requested_program_.exchange(-1, std::memory_order_acq_rel);
        if (program >= 0) {
            busy_ = true;
            lock.unlock();
            program_switch_(program);
            lock.lock();
            busy_ = false;
            continue;
        }
        if (!jobs_.empty()) {
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
            lock.unlock();
            job();
            lock.lock();
            busy_ = false;
            continue;
        }
        idle_.notify_all();
        if (stopping_) return;
        wake_.wait_for(lock, kPollInterval);
    }
}

}  // namespace tsv::vst3
