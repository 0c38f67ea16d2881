/*
 * Reserves a hidden temporary file beside the destination, which the caller fills by path, and
 * renames it into place in commit(). committed_ decides what the destructor does: until the rename
 * has succeeded, it deletes the temporary file.
 */
#include "cli/StagedOutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace tsv::cli {

namespace {

std::string failure(const std::string& path, int error) {
    return "cannot write '" + path + "': " + std::strerror(error);
}

}  // namespace

StagedOutputFile::StagedOutputFile(std::string destination) : destination_(std::move(destination)) {
    if (destination_.empty()) throw std::runtime_error("missing output file name");
    const auto slash = destination_.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : destination_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? destination_ : destination_.substr(slash + 1);
    std::error_code ignored;
    if (name.empty() || std::filesystem::is_directory(destination_, ignored))
        throw std::runtime_error("cannot write '" + destination_ + "': it is a folder");

    // For "out/a.wav" this gives "out/.a.wav.tmp-XXXXXX". mkstemp overwrites the X characters in
    // place, so it needs the writable, null-terminated copy below.
    std::string pattern = folder + "." + name + ".tmp-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0) throw std::runtime_error(failure(destination_, errno));
    // mkstemp creates the file for its owner only; give the result the usual
    // permissions of a new file.
    const mode_t mask = umask(0);
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 yields
    // mode 0644.
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    ::close(fd);
    temporary_ = buffer.data();
}

StagedOutputFile::~StagedOutputFile() {
    if (!committed_ && !temporary_.empty()) std::remove(temporary_.c_str());
}

void StagedOutputFile::commit() {
    if (committed_) return;
    // A failed rename leaves committed_ false, so the destructor still removes the temporary file.
    if (std::rename(temporary_.c_str(), destination_.c_str()) != 0) throw std::runtime_error(failure(destination_, errno));
    committed_ = true;
}

}  // namespace tsv::cli
