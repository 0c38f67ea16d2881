#include "presets/BankFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/files/RegularFile.h"
#include "presets/PresetException.h"

namespace vx {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail_load(const std::string& path, const std::string& why) {
    throw PresetException(PresetException::load_failed, path + ": " + why);
}

[[noreturn]] void fail_save(const std::string& path, const std::string& why) {
    throw PresetException(PresetException::save_failed, path + ": " + why);
}

// Closes the descriptor and removes the temporary file unless the write was committed.
class TemporaryFile {
public:
    explicit TemporaryFile(const fs::path& target) {
        static std::atomic<unsigned> counter{0};
        const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            path = folder / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                             std::to_string(counter++));
            fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd < 0) error = std::strerror(errno);
        created = fd >= 0;
    }
    ~TemporaryFile() {
        if (fd >= 0) ::close(fd);
        if (created && !committed) ::unlink(path.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd = -1;
    fs::path path;
    std::string error;
    bool created = false;
    bool committed = false;
};

}  // namespace

std::string BankFile::read(const std::string& path) {
    // Only a regular file is opened: a FIFO or a device would make the read wait.
    try {
        return tsv::platform::RegularFile::read(path, max_size);
    } catch (const tsv::platform::RegularFile::Error& e) {
        fail_load(path, e.what());
    }
}

void BankFile::write_replacing(const std::string& path, std::string_view text) {
    std::error_code ec;
    fs::path target(path);
    // Replace what a link points to, not the link.
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::canonical(target, ec);
        if (ec) fail_save(path, "is a link to nowhere");
        target = resolved;
    }
    if (fs::is_directory(target, ec)) fail_save(path, "is a folder");

    TemporaryFile temporary(target);
    if (temporary.fd < 0) fail_save(path, "cannot be written (" + temporary.error + ")");
    struct stat existing;
    if (::stat(target.c_str(), &existing) == 0) ::fchmod(temporary.fd, existing.st_mode & 07777);

    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(temporary.fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) fail_save(path, std::string("cannot be written (") + std::strerror(errno) + ")");
        data += written;
        left -= std::size_t(written);
    }
    if (::fsync(temporary.fd) != 0) fail_save(path, std::string("cannot be written (") + std::strerror(errno) + ")");
    int fd = temporary.fd;
    temporary.fd = -1;
    if (::close(fd) != 0) fail_save(path, std::string("cannot be written (") + std::strerror(errno) + ")");
    if (::rename(temporary.path.c_str(), target.c_str()) != 0)
        fail_save(path, std::string("cannot be replaced (") + std::strerror(errno) + ")");
    temporary.committed = true;
}

}  // namespace vx
