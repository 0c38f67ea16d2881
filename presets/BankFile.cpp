#include "presets/BankFile.h"

#include <filesystem>
#include <fstream>

#include "platform/files/OutputFile.h"
#include "platform/files/RegularFile.h"
#include "presets/PresetException.h"

namespace vx {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail_load(const std::string& path, const std::string& why) {
    throw PresetException(PresetException::load_failed, path + ": " + why);
}

}  // namespace

std::string BankFile::read(const std::string& path) {
    // Only a regular file is opened: a FIFO or a device would make the read wait.
    try {
        return tsv::platform::RegularFile::read(path, max_size);
    } catch (const tsv::platform::RegularFile::Error& e) {
        fail_load(path, e.what());
    }
}

void BankFile::write_replacing(const std::string& path, std::string_view text, bool regular_only) {
    // A regular file is staged and renamed (a link there is replaced, not followed); a
    // device or FIFO is written straight into.
    try {
        using tsv::platform::OutputFile;
        OutputFile out(path, regular_only ? OutputFile::Accept::RegularFiles : OutputFile::Accept::AnyOutput);
        out.write(text);
        out.commit();
    } catch (const std::runtime_error& e) {
        throw PresetException(PresetException::save_failed, e.what());  // names path, not the staged file
    }
}

}  // namespace vx
