#pragma once
// Reading a file by a path that someone else chose. Only regular files are opened:
// a FIFO, a device, a socket or a folder is refused without waiting for a writer or
// for the device, by looking at the type first and opening without blocking.
//
// A regular file can still keep a reader waiting: /proc/kmsg, or any file on a hung
// NFS, sshfs or FUSE mount. Every read therefore has a deadline. The file is reached
// and read on a thread of its own; when no bytes came for the deadline, the caller
// gets an Error ("does not answer") and goes on, and the thread ends on its own once
// the system lets it go. A file that gives more bytes than its size says (the
// endless /proc/self/pagemap) is refused as soon as it does.
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tsv::platform {

class RegularFile {
public:
    // Why a read or a check failed: a reason in words, without the path, and the
    // system's error number when the system gave one (0 otherwise).
    class Error : public std::runtime_error {
    public:
        Error(const std::string& reason, int error_number) : std::runtime_error(reason), number(error_number) {}
        int error_number() const noexcept { return number; }

    private:
        int number;
    };

    // The whole content of the regular file at path. Throws Error when the path names
    // no regular file ("is a FIFO, not a regular file"), cannot be opened or read (the
    // system's text), or holds more than max_bytes ("is larger than ...").
    static std::string read(const std::string& path, std::uintmax_t max_bytes);

    // Throws Error as read() does when the file at path could not be read, without
    // reading it.
    static void check_readable(const std::string& path);

    // How long read() and check_readable() wait for the file to answer (3 s unless
    // changed).
    static void set_deadline(std::chrono::milliseconds deadline);
    static std::chrono::milliseconds deadline();

    // Empty when path is absent or a regular file (following links), so that a file
    // written there replaces at most a regular file; otherwise the reason.
    static std::string why_not_replaceable(const std::string& path);

    // "a FIFO", "a folder", ... for a file type of stat's st_mode.
    static const char* kind_of(unsigned mode);
};

}  // namespace tsv::platform
