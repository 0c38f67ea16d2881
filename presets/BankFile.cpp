#include "presets/BankFile.h"

#include <filesystem>
#include <fstream>

#include "platform/files/OutputFile.h"
#include "presets/PresetException.h"

namespace vx {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail_load(const std::string& path, const std::string& why) {
    throw PresetException(PresetException::load_failed, path + ": " + why);
}

}  // namespace

std::string BankFile::read(const std::string& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) fail_load(path, "is a folder");
    std::ifstream in(path, std::ios::binary);
    if (!in) fail_load(path, "cannot be opened");
    if (fs::is_regular_file(path, ec)) {
        std::uintmax_t size = fs::file_size(path, ec);
        if (!ec && size > max_size) fail_load(path, "is larger than 256 MiB");
    }
    std::string text;
    char chunk[1 << 16];
    while (in) {
        in.read(chunk, sizeof chunk);
        text.append(chunk, std::size_t(in.gcount()));
        if (text.size() > max_size) fail_load(path, "is larger than 256 MiB");
    }
    if (in.bad()) fail_load(path, "cannot be read");
    return text;
}

void BankFile::write_replacing(const std::string& path, std::string_view text) {
    // A regular file is staged and renamed (a link there is replaced, not followed); a
    // device or FIFO is written straight into.
    try {
        tsv::platform::OutputFile out(path);
        out.write(text);
        out.commit();
    } catch (const std::runtime_error& e) {
        throw PresetException(PresetException::save_failed, e.what());  // names path, not the staged file
    }
}

}  // namespace vx
