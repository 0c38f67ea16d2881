#include "platform/files/OutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "platform/files/StagedFileTable.h"

namespace tsv::platform {

namespace {

constexpr std::size_t kNameMax = NAME_MAX;
constexpr int kRandomLength = 6;
// A hidden file whose writer is gone is removed only once nobody has written to it
// for this long, so that a writer this process cannot see (another machine on a
// shared folder, another PID namespace) is left alone.
constexpr std::time_t kStaleSeconds = 10;

// Holds back the signals whose handlers remove the staged files, so that a file is
// never created or renamed without the table knowing.
class SignalHold {
public:
    SignalHold() {
        sigset_t held;
        sigemptyset(&held);
        for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, s);
        pthread_sigmask(SIG_BLOCK, &held, &saved_);
    }
    ~SignalHold() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

private:
    sigset_t saved_;
};

// The start of a name that leaves room for the staging decoration within NAME_MAX,
// cut at a UTF-8 character boundary.
std::string short_name(const std::string& name, std::size_t decoration) {
    const std::size_t room = kNameMax - decoration;
    if (name.size() <= room) return name;
    std::size_t end = room;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Removes ".<stem>.tmp-PID-XXXXXX" files in folder whose writer is gone.
void remove_stale(const std::string& folder, const std::string& stem) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    const std::string prefix = "." + stem + ".tmp-";
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
        const std::string_view rest = name.substr(prefix.size());
        const auto dash = rest.find('-');
        if (dash == std::string_view::npos || rest.size() - dash - 1 != kRandomLength) continue;
        const std::string_view pid_text = rest.substr(0, dash);
        if (!all_digits(pid_text) || pid_text.size() > 9) continue;
        const pid_t pid = static_cast<pid_t>(std::stol(std::string(pid_text)));
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to ask
        struct stat info;
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_nlink != 1) continue;
        if (now - info.st_mtime < kStaleSeconds) continue;
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

std::string random_text() {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, sizeof alphabet - 2);
    std::string text(kRandomLength, 'x');
    for (char& c : text) c = alphabet[pick(generator)];
    return text;
}

// Whether the link at path leads into /proc (the link's text, or its folder, there).
bool leads_to_a_descriptor(const std::string& path, const std::string& folder) {
    char text[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), text, sizeof text - 1);
    if (length > 0 && std::string_view(text, static_cast<std::size_t>(length)).substr(0, 6) == "/proc/") return true;
    char resolved[PATH_MAX];
    if (!::realpath(folder.empty() ? "." : folder.c_str(), resolved)) return false;
    return std::string_view(resolved).substr(0, 6) == "/proc/" || std::string_view(resolved) == "/proc";
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool OutputFile::names_standard_output(const std::string& destination) {
    if (destination == "-") return true;
    struct stat link, target, out;
    if (::lstat(destination.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return false;
    return ::stat(destination.c_str(), &target) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 && same_file(target, out);
}

void OutputFile::remove_staged_files() { StagedFileTable::instance().remove_all(); }

void OutputFile::fail(const std::string& why) const {
    throw std::runtime_error("cannot write '" + destination_ + "': " + why);
}

void OutputFile::fail_errno(int error) const {
    throw std::system_error(error, std::generic_category(), "cannot write '" + destination_ + "'");
}

OutputFile::OutputFile(std::string destination) : destination_(std::move(destination)) {
    if (destination_.empty()) throw std::runtime_error("missing output file name");
    if (names_standard_output(destination_)) {
        if (::isatty(STDOUT_FILENO)) fail("standard output is a terminal");
        fd_ = STDOUT_FILENO;
        standard_output_ = true;
        return;
    }
    const auto slash = destination_.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : destination_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? destination_ : destination_.substr(slash + 1);

    struct stat link;
    if (::lstat(destination_.c_str(), &link) != 0) {
        if (errno != ENOENT) fail_errno(errno);
        if (name.empty() || name == "." || name == "..") fail("it is a folder");
        open_staged(folder, name, false, 0);
        return;
    }
    struct stat target = link;
    if (S_ISLNK(link.st_mode) && leads_to_a_descriptor(destination_, folder)) {
        // /dev/stdout, /dev/fd/N, /proc/self/fd/N: the way to an open file of this
        // process, never replaced; written into whatever it is.
        if (::stat(destination_.c_str(), &target) != 0) fail("it leads to a closed descriptor");
        if (S_ISDIR(target.st_mode)) fail("it is a folder");
        open_direct(true);
        return;
    }
    if (S_ISLNK(link.st_mode) && ::stat(destination_.c_str(), &target) != 0) {
        // A link to nowhere: replaced like any other link.
        open_staged(folder, name, false, 0);
        return;
    }
    if (S_ISDIR(target.st_mode)) fail("it is a folder");
    if (S_ISCHR(target.st_mode) || S_ISFIFO(target.st_mode)) {
        if (open_direct(false)) return;
        // It became a regular file meanwhile: staged after all.
        if (::lstat(destination_.c_str(), &link) != 0) fail_errno(errno);
    } else if (!S_ISREG(target.st_mode)) {
        fail(S_ISBLK(target.st_mode) ? "it is a block device" : "it is not a file");
    }
    // A regular file keeps its mode; a link is replaced by a new file.
    open_staged(folder, name, S_ISREG(link.st_mode), link.st_mode & 0777);
}

bool OutputFile::open_direct(bool any_type) {
    int fd = -1;
    do fd = ::open(destination_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) fail_errno(errno);
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        fail_errno(error);
    }
    if (S_ISREG(info.st_mode) && !any_type) {
        ::close(fd);
        return false;
    }
    if (::isatty(fd)) {
        ::close(fd);
        fail("it is a terminal");
    }
    struct stat out;
    standard_output_ = ::fstat(STDOUT_FILENO, &out) == 0 && same_file(info, out);
    fd_ = fd;
    return true;
}

void OutputFile::open_staged(const std::string& folder, const std::string& name, bool keep_mode, unsigned mode) {
    const std::string pid = std::to_string(::getpid());
    // "." NAME ".tmp-" PID "-" XXXXXX, with room for the longest PID, so that every
    // writer of one NAME uses the same start and finds the others' debris.
    const std::string stem = short_name(name, 1 + 5 + 10 + 1 + kRandomLength);
    remove_stale(folder, stem);

    SignalHold hold;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        const std::string path = folder + "." + stem + ".tmp-" + pid + "-" + random_text();
        // Readable too: libsndfile may read back its header while completing it.
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            staged_path_ = path;
            break;
        }
        error = errno;
    }
    if (fd_ < 0) fail_errno(error);
    slot_ = StagedFileTable::instance().add(staged_path_);
    if (keep_mode) ::fchmod(fd_, static_cast<mode_t>(mode));
}

OutputFile::~OutputFile() {
    if (fd_ >= 0 && !standard_output_) ::close(fd_);
    if (staged() && !committed_) {
        SignalHold hold;
        ::unlink(staged_path_.c_str());
        StagedFileTable::instance().drop(slot_);
    }
}

void OutputFile::write(std::string_view bytes) {
    if (fd_ < 0 || committed_) fail("the output is already closed");
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd_, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) fail_errno(errno);
        if (written == 0) fail_errno(ENOSPC);
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

void OutputFile::commit() {
    if (committed_) return;
    if (standard_output_) {
        committed_ = true;
        return;
    }
    const int fd = fd_;
    fd_ = -1;
    if (staged() && ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        fail_errno(error);
    }
    if (::close(fd) != 0 && errno != EINTR) fail_errno(errno);
    if (!staged()) {
        committed_ = true;
        return;
    }
    SignalHold hold;
    if (::rename(staged_path_.c_str(), destination_.c_str()) != 0) fail_errno(errno);
    committed_ = true;
    StagedFileTable::instance().drop(slot_);
}

}  // namespace tsv::platform
