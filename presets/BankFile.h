#pragma once
// Moves the text of a bank file to and from the file system. Reading refuses a file over
// 256 MiB before reading it. Writing never leaves a half-written bank: the text goes to a
// new file beside the target, which then replaces the target in one step (a link there is
// replaced, not written through); on any failure the target is as it was. A character
// device, a FIFO or "-" (standard output) is written straight into.
#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

class BankFile {
public:
    static constexpr std::uintmax_t max_size = std::uintmax_t(256) << 20;

    // The whole content. PresetException "Load failed" when the path names no regular
    // file (a FIFO or a device is refused without waiting), the file cannot be opened or
    // read, or is larger than max_size.
    static std::string read(const std::string& path);
    // PresetException "Save failed" when the text cannot be written; the target is then
    // untouched. With regular_only, "-", a device or a FIFO at path is refused as well
    // (checked as the file is opened), for callers that must never wait on a reader.
    static void write_replacing(const std::string& path, std::string_view text, bool regular_only = false);
};

}  // namespace vx
