/*
 * Reserves one uniquely named file in the constructor and reopens it by path for each write or
 * read; an empty path marks a failed creation, after which both calls return false and the
 * destructor removes nothing.
 */
#include "lv2/ScratchFile.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace tsv::lv2 {

ScratchFile::ScratchFile() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) dir = "/tmp";
    std::string pattern = (dir / "tessivar-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkstemp writes the chosen name over the six X in place, so it needs a writable copy that
    // ends in a null.
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return;
    ::close(fd);
    path_ = name.data();
}

ScratchFile::~ScratchFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
}

bool ScratchFile::write(const std::string& text) const {
    if (path_.empty()) return false;
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing before the test flushes the buffer, so a full disk also gives false.
    out.close();
    return static_cast<bool>(out);
}

bool ScratchFile::read(std::string& text) const {
    if (path_.empty()) return false;
    std::ifstream in(path_, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace tsv::lv2
