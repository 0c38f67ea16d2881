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
#include <atomic>
#include <random>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "platform/files/PlantedLinks.h"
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

// Whether the FIFO at path (through links) is another user's in a shared folder.
bool foreign_fifo(const std::string& path, uid_t owner) {
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) return false;
    struct stat folder;
    return ::stat(PlantedLinks::parent_of(resolved).c_str(), &folder) == 0 && PlantedLinks::foreign_owner(owner, folder);
}

std::atomic<bool> g_committed_a_file{false};

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool OutputFile::names_standard_output(const std::string& destination) {
    if (destination == "-") return true;
    struct stat link, target, out;
    if (::lstat(destination.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return false;
    // Another user's link is no way to this process's standard output: planted in
    // /tmp, it would send the bytes into whatever file the caller's output goes to.
    if (!PlantedLinks::of_other_users(destination).empty()) return false;
    return ::stat(destination.c_str(), &target) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 && same_file(target, out);
}

void OutputFile::remove_staged_files() { StagedFileTable::instance().remove_all(); }

bool OutputFile::committed_a_file() { return g_committed_a_file.load(); }

void OutputFile::fail(const std::string& why) const {
    throw std::runtime_error("cannot write '" + destination_ + "': " + why);
}

void OutputFile::fail_errno(int error) const {
    throw std::system_error(error, std::generic_category(), "cannot write '" + destination_ + "'");
}

OutputFile::OutputFile(std::string destination, Accept accept) : destination_(std::move(destination)) {
    if (destination_.empty()) throw std::runtime_error("missing output file name");
    const bool any_output = accept == Accept::AnyOutput;
    if (any_output && names_standard_output(destination_)) {
        if (::isatty(STDOUT_FILENO)) fail("standard output is a terminal");
        fd_ = STDOUT_FILENO;
        standard_output_ = true;
        return;
    }
    const auto slash = destination_.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : destination_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? destination_ : destination_.substr(slash + 1);
    if (const std::string link = PlantedLinks::in_shared_folder(destination_); !link.empty())
        fail(link == destination_ ? "it is another user's link in a shared folder (not followed)"
                                  : "'" + link + "' is another user's link in a shared folder (not followed)");

    struct stat link;
    if (::lstat(destination_.c_str(), &link) != 0) {
        if (errno != ENOENT) fail_errno(errno);
        if (name.empty() || name == "." || name == "..") fail("it is a folder");
        open_staged(folder, name, nullptr);
        return;
    }
    struct stat target = link;
    if (S_ISLNK(link.st_mode) && ::stat(destination_.c_str(), &target) != 0) {
        // A link to nowhere: replaced like any other link.
        open_staged(folder, name, nullptr);
        return;
    }
    if (S_ISDIR(target.st_mode)) fail("it is a folder");
    if (S_ISCHR(target.st_mode) || S_ISFIFO(target.st_mode)) {
        if (!any_output) fail(std::string("it is ") + (S_ISFIFO(target.st_mode) ? "a FIFO" : "a device") + ", not a regular file");
        if (S_ISFIFO(target.st_mode) && foreign_fifo(destination_, target.st_uid))
            fail("it is another user's FIFO in a shared folder (not opened)");
        // Before the open too: opening some devices already does something.
        refuse_others_links();
        if (open_direct()) return;
        // It became a regular file meanwhile: staged after all.
        if (::lstat(destination_.c_str(), &link) != 0) fail_errno(errno);
    } else if (!S_ISREG(target.st_mode)) {
        fail(S_ISBLK(target.st_mode) ? "it is a block device" : "it is not a file");
    }
    // A regular file keeps its mode and owner; a link is replaced by a new file.
    open_staged(folder, name, S_ISREG(link.st_mode) ? &link : nullptr);
}

void OutputFile::refuse_others_links() const {
    const std::string link = PlantedLinks::of_other_users(destination_);
    if (link.empty()) return;
    fail((link == destination_ ? std::string("it is") : "'" + link + "' is") +
         " another user's link (a device or FIFO is not written through it)");
}

bool OutputFile::open_direct() {
    // Without waiting: a FIFO without a reader, or a device that waits for a line,
    // would hold the process for good.
    int fd = -1;
    do fd = ::open(destination_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == ENXIO) {
        struct stat now;
        if (::stat(destination_.c_str(), &now) == 0 && S_ISFIFO(now.st_mode)) fail("it is a FIFO that nobody reads");
        errno = ENXIO;
    }
    if (fd < 0) fail_errno(errno);
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        fail_errno(error);
    }
    if (S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    // What was opened, not what the path showed before.
    if (S_ISFIFO(info.st_mode) && foreign_fifo(destination_, info.st_uid)) {
        ::close(fd);
        fail("it is another user's FIFO in a shared folder (not opened)");
    }
    // Checked on what was opened: a link planted after the checks of the path before
    // the open is seen here.
    if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) {
        try {
            refuse_others_links();
        } catch (...) {
            ::close(fd);
            throw;
        }
    }
    if (!S_ISCHR(info.st_mode) && !S_ISFIFO(info.st_mode)) {
        ::close(fd);
        fail(S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a file");
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        fail_errno(error);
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

void OutputFile::open_staged(const std::string& folder, const std::string& name, const struct stat* replaced) {
    const mode_t mode = replaced ? (replaced->st_mode & 0777) : 0666;
    const std::string pid = std::to_string(::getpid());
    // "." NAME ".tmp-" PID "-" XXXXXX, with room for the longest PID, so that every
    // writer of one NAME uses the same start and finds the others' debris.
    const std::string stem = short_name(name, 1 + 5 + 10 + 1 + kRandomLength);
    remove_stale(folder, stem);

    SignalHold hold;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        const std::string path = folder + "." + stem + ".tmp-" + pid + "-" + random_text();
        // Readable too: libsndfile may read back its header while completing it. Never
        // wider than the mode it keeps, from the start: another user may open it while
        // it is written.
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd_ >= 0) {
            staged_path_ = path;
            break;
        }
        error = errno;
    }
    if (fd_ < 0) fail_errno(error);
    slot_ = StagedFileTable::instance().add(staged_path_);
    if (!replaced) return;
    // Root replacing another user's file leaves it theirs (before any byte is written,
    // and before the mode, which a change of owner may clear bits of).
    // Where the file system keeps no owners (FAT), the file stays root's.
    if (::geteuid() == 0 && (replaced->st_uid != ::geteuid() || replaced->st_gid != ::getegid()))
        (void)::fchown(fd_, replaced->st_uid, replaced->st_gid);
    // The umask may have narrowed it further: the old file's mode exactly.
    ::fchmod(fd_, mode);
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
        g_committed_a_file = true;
        return;
    }
    SignalHold hold;
    if (::rename(staged_path_.c_str(), destination_.c_str()) != 0) fail_errno(errno);
    committed_ = true;
    g_committed_a_file = true;
    StagedFileTable::instance().drop(slot_);
}

}  // namespace tsv::platform
