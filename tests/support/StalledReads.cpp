/*
 * Compares the file behind each read's descriptor with one recorded file, and parks the calling
 * thread on a condition variable when they match. The recorded file and the armed flag are
 * globals, so a second StalledReads replaces the file of the first.
 */
#include "tests/support/StalledReads.h"

#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace {

std::atomic<bool> g_armed{false};
std::atomic<dev_t> g_device{0};
std::atomic<ino_t> g_inode{0};
std::atomic<std::size_t> g_stalled{0};
std::mutex g_lock;
std::condition_variable g_released;

void wait_if_stalled(int fd) {
    if (!g_armed.load()) return;
    struct stat info;
    // Device and inode identify the file, so a read matches under whatever path it was opened.
    if (::fstat(fd, &info) != 0 || info.st_dev != g_device.load() || info.st_ino != g_inode.load()) return;
    ++g_stalled;
    std::unique_lock<std::mutex> hold(g_lock);
    g_released.wait(hold, [] { return !g_armed.load(); });
}

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

namespace tsv::test {

StalledReads::StalledReads(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("StalledReads: no file " + path);
    g_device = info.st_dev;
    g_inode = info.st_ino;
    g_stalled = 0;
    // Armed last, so a reader that sees the flag also finds the device and inode in place.
    g_armed = true;
}

StalledReads::~StalledReads() { release(); }

void StalledReads::release() {
    {
        // Changed under the lock so that the flag cannot flip between a waiter's check and its
        // sleep, which would lose the wake-up.
        std::lock_guard<std::mutex> hold(g_lock);
        g_armed = false;
    }
    g_released.notify_all();
}

std::size_t StalledReads::stalled() const { return g_stalled.load(); }

}  // namespace tsv::test

extern "C" {

ssize_t read(int fd, void* buffer, size_t size) {
    static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    wait_if_stalled(fd);
    return real(fd, buffer, size);
}

ssize_t __read_chk(int fd, void* buffer, size_t size, size_t room);
ssize_t __read_chk(int fd, void* buffer, size_t size, size_t room) {
    static const auto real = next<ssize_t (*)(int, void*, size_t, size_t)>("__read_chk");
    wait_if_stalled(fd);
    return real(fd, buffer, size, room);
}

}  // extern "C"
