#include "platform/files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/files/PlantedLinks.h"

namespace tsv::platform {

namespace {

std::string size_text(std::uintmax_t bytes) {
    if (bytes >= (std::uintmax_t(1) << 20) && bytes % (std::uintmax_t(1) << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

[[noreturn]] void fail_with_errno(const char* what) {
    const int number = errno;
    throw RegularFile::Error(std::string(what) + " (" + std::strerror(number) + ")", number);
}

[[noreturn]] void fail_not_regular(unsigned mode) {
    throw RegularFile::Error(std::string("is ") + RegularFile::kind_of(mode) + ", not a regular file", 0);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

// The type first, so that no device is opened at all; then the type of what was opened,
// in case the path was replaced in between. O_NONBLOCK keeps the open itself from
// waiting for a FIFO's writer, and stays: a regular file that would make a read wait
// (/proc/kmsg) answers EAGAIN, and the reader waits for it only until its deadline.
int open_regular(const std::string& path, struct stat& status) {
    // Another user's link in /tmp may lead to a file only the caller may read, whose
    // content would then go wherever the caller writes it.
    if (const std::string link = PlantedLinks::in_shared_folder(path); !link.empty())
        throw RegularFile::Error(link == path ? "is another user's link in a shared folder (not followed)"
                                              : "'" + link + "' is another user's link in a shared folder (not followed)",
                                 0);
    if (::stat(path.c_str(), &status) != 0) fail_with_errno("cannot be opened");
    if (!S_ISREG(status.st_mode)) fail_not_regular(status.st_mode);
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd < 0) fail_with_errno("cannot be opened");
    if (::fstat(file.fd, &status) != 0) fail_with_errno("cannot be read");
    if (!S_ISREG(status.st_mode)) fail_not_regular(status.st_mode);
    const int fd = file.fd;
    file.fd = -1;
    return fd;
}

}  // namespace

const char* RegularFile::kind_of(unsigned mode) {
    switch (mode & S_IFMT) {
        case S_IFREG: return "a regular file";
        case S_IFDIR: return "a folder";
        case S_IFIFO: return "a FIFO";
        case S_IFCHR: return "a character device";
        case S_IFBLK: return "a block device";
        case S_IFSOCK: return "a socket";
        case S_IFLNK: return "a link";
        default: return "a special file";
    }
}

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<std::int64_t> g_deadline_ms{3000};

[[noreturn]] void fail_no_answer() {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(g_deadline_ms.load()) / 1000.0);
    throw RegularFile::Error(std::string("does not answer (nothing read within ") + seconds + " s)", 0);
}

// When the last bytes arrived (or the attempt began), in steady-clock nanoseconds.
using Progress = std::atomic<std::int64_t>;

std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

bool overdue(const Progress& progress) {
    return now_ns() - progress.load() > g_deadline_ms.load() * 1000000;
}

std::string read_now(const std::string& path, std::uintmax_t max_bytes, bool content_too, Progress& progress) {
    struct stat status;
    Descriptor file(open_regular(path, status));
    if (!content_too) return {};
    if (std::uintmax_t(status.st_size) > max_bytes) throw RegularFile::Error("is larger than " + size_text(max_bytes), 0);

    std::string content;
    content.reserve(std::size_t(status.st_size));
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(file.fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (overdue(progress)) fail_no_answer();
            pollfd ready{file.fd, POLLIN, 0};
            ::poll(&ready, 1, 100);
            continue;
        }
        if (got < 0) fail_with_errno("cannot be read");
        if (got == 0) break;
        progress = now_ns();
        if (content.size() + std::size_t(got) > max_bytes) throw RegularFile::Error("is larger than " + size_text(max_bytes), 0);
        content.append(chunk, std::size_t(got));
        // More than the file says it holds: a file that grows as it is written may, a
        // pseudo-file that never ends does.
        if (content.size() > std::uintmax_t(status.st_size)) {
            if (::fstat(file.fd, &status) != 0) fail_with_errno("cannot be read");
            if (content.size() > std::uintmax_t(status.st_size))
                throw RegularFile::Error("gives more bytes than its size says (not a file of data)", 0);
        }
    }
    return content;
}

// What read_now() gives, on a thread of its own, as long as the file keeps answering:
// the caller gives up once no bytes came for the deadline.
std::string read_in_time(const std::string& path, std::uintmax_t max_bytes, bool content_too) {
    struct Attempt {
        std::mutex lock;
        std::condition_variable finished;
        bool done = false;
        std::string content;
        std::exception_ptr error;
        Progress progress{now_ns()};
    };
    auto attempt = std::make_shared<Attempt>();
    std::thread reader;
    try {
        reader = std::thread([attempt, path, max_bytes, content_too] {
            std::string content;
            std::exception_ptr error;
            try {
                content = read_now(path, max_bytes, content_too, attempt->progress);
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard<std::mutex> hold(attempt->lock);
            attempt->content = std::move(content);
            attempt->error = error;
            attempt->done = true;
            attempt->finished.notify_all();
        });
    } catch (const std::system_error&) {
        return read_now(path, max_bytes, content_too, attempt->progress);  // no thread to spare: here, then
    }
    std::unique_lock<std::mutex> hold(attempt->lock);
    while (!attempt->finished.wait_for(hold, std::chrono::milliseconds(50), [&] { return attempt->done; })) {
        if (overdue(attempt->progress)) {
            hold.unlock();
            reader.detach();  // ends when the system lets it go; it holds what it needs
            fail_no_answer();
        }
    }
    hold.unlock();
    reader.join();
    if (attempt->error) std::rethrow_exception(attempt->error);
    return std::move(attempt->content);
}

}  // namespace

void RegularFile::set_deadline(std::chrono::milliseconds deadline) { g_deadline_ms = deadline.count(); }

std::chrono::milliseconds RegularFile::deadline() { return std::chrono::milliseconds(g_deadline_ms.load()); }

void RegularFile::check_readable(const std::string& path) { read_in_time(path, 0, false); }

std::string RegularFile::read(const std::string& path, std::uintmax_t max_bytes) {
    return read_in_time(path, max_bytes, true);
}

std::string RegularFile::why_not_replaceable(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) return {};
        return std::string("cannot be reached (") + std::strerror(errno) + ")";
    }
    if (S_ISREG(status.st_mode)) return {};
    return std::string("is ") + kind_of(status.st_mode) + ", not a regular file";
}

}  // namespace tsv::platform
