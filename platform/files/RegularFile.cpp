#include "platform/files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
// waiting for a FIFO's writer. The descriptor is returned blocking again.
int open_regular(const std::string& path, struct stat& status) {
    if (::stat(path.c_str(), &status) != 0) fail_with_errno("cannot be opened");
    if (!S_ISREG(status.st_mode)) fail_not_regular(status.st_mode);
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd < 0) fail_with_errno("cannot be opened");
    if (::fstat(file.fd, &status) != 0) fail_with_errno("cannot be read");
    if (!S_ISREG(status.st_mode)) fail_not_regular(status.st_mode);
    const int flags = ::fcntl(file.fd, F_GETFL);
    if (flags >= 0) ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK);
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

void RegularFile::check_readable(const std::string& path) {
    struct stat status;
    Descriptor file(open_regular(path, status));
}

std::string RegularFile::read(const std::string& path, std::uintmax_t max_bytes) {
    struct stat status;
    Descriptor file(open_regular(path, status));
    if (std::uintmax_t(status.st_size) > max_bytes) throw Error("is larger than " + size_text(max_bytes), 0);

    std::string content;
    content.reserve(std::size_t(status.st_size));
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(file.fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail_with_errno("cannot be read");
        if (got == 0) break;
        content.append(chunk, std::size_t(got));
        if (content.size() > max_bytes) throw Error("is larger than " + size_text(max_bytes), 0);
    }
    return content;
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
