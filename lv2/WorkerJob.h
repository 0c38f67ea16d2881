#pragma once
// Requests that run() hands to the worker and the results the worker hands back.
// Both travel through the host's worker rings as plain bytes, so they are
// trivially copyable; a request carries its path text right after its header.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lv2/PortIndex.h"

namespace tsv::lv2 {

enum class JobKind : std::uint32_t {
    LoadBitmap = 1,       // channel, path
    BitmapOperation = 2,  // channel, code
    SaveBitmap = 3,       // channel, path
    ExportBank = 4,       // path
    ImportBank = 5,       // path
    SendBitmaps = 6,      // channel -1 both, 0 or 1 one, -2 none: PNG encodings for the UI;
                          // code: the notifications to send as well (Notice bits)
    Log = 7,              // text: a message from run() for the host's log
    SelectProgram = 8,    // code: slot, applied to the effect
    RenameProgram = 9,    // code: slot, text: the new name
    StoreProgram = 10,    // code: slot that receives the live sound
    WriteLog = 11,        // the recorded order-change lines, for the host's log
    LoadFactoryPreset = 12,  // code: position in the bundle's factory bank, made the live sound
};

struct JobHeader {
    JobKind kind = JobKind::Log;
    std::int32_t channel = 0;
    std::int32_t code = 0;
    std::uint32_t id = 0;
    std::uint32_t text_length = 0;  // bytes of text after the header, without terminator
};

// A request as the worker sees it after checking its bytes.
struct JobView {
    JobHeader header;
    std::string_view text;
};

inline constexpr std::size_t kResponseTextCapacity = 240;

struct JobResult {
    JobKind kind = JobKind::Log;
    std::int32_t channel = 0;
    std::uint32_t id = 0;
    std::uint32_t ok = 0;
    char text[kResponseTextCapacity] = {};  // zero-terminated message for the UI and log
};

class WorkerJob {
public:
    // Writes header and text into `out` (capacity bytes); returns the byte count or 0
    // when it does not fit.
    static std::size_t encode(const JobHeader& header, std::string_view text, void* out, std::size_t capacity);

    // Checks a request's bytes; false for anything malformed.
    static bool decode(const void* data, std::size_t size, JobView& view);

    // Checks a result's bytes; false for anything malformed.
    static bool decode_result(const void* data, std::size_t size, JobResult& result);

    // Copies text into the result's message, cut (with "...") to fit.
    static void set_text(JobResult& result, std::string_view text);
};

}  // namespace tsv::lv2
