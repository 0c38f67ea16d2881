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
    LoadBitmap = 1,             // channel, text: the PNG file's path
    BitmapOperation = 2,        // channel, operation
    SaveBitmap = 3,             // channel, text: the path to write
    ExportBank = 4,             // text: the path to write
    ImportBank = 5,             // text: the bank file's path
    SendCurrentState = 6,       // bitmaps: the channels whose PNG encodings the UI gets;
                                // notices: what else it is sent (values, program, names)
    LogMessage = 7,             // text: a message of run()'s for the host's log
    SelectProgram = 8,          // slot: the program that plays
    RenameProgram = 9,          // slot, text: its new name
    StoreProgram = 10,          // slot: receives the live sound
    WriteOrderChangeLines = 11, // the lattice filters' recorded lines, for the host's log
    LoadFactoryPreset = 12,     // preset: its position in the bundle's factory bank
};

// The channels of JobHeader::bitmaps.
inline constexpr std::uint32_t kBitmapL = 1;
inline constexpr std::uint32_t kBitmapR = 2;
inline constexpr std::uint32_t kBothBitmaps = kBitmapL | kBitmapR;
inline constexpr std::uint32_t bitmap_of(int channel) { return channel == 0 ? kBitmapL : kBitmapR; }

// Each field is read by the kinds named beside JobKind's values; the others leave it 0.
struct JobHeader {
    JobKind kind = JobKind::LogMessage;
    std::int32_t channel = 0;       // 0 for L, 1 for R
    std::int32_t slot = 0;          // a program slot, 0 ... kProgramCount - 1
    std::int32_t preset = 0;        // a factory preset's position, from 0
    std::int32_t operation = 0;     // a bitmap operation's code
    std::uint32_t bitmaps = 0;      // kBitmapL, kBitmapR
    std::uint32_t notices = 0;      // Notice bits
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
    JobKind kind = JobKind::LogMessage;
    std::int32_t channel = 0;
    std::uint32_t id = 0;
    std::uint32_t ok = 0;
    char text[kResponseTextCapacity] = {};  // zero-terminated message for the UI and log
};

class WorkerJob {
public:
    // Audio thread: writes header and text into `out` (capacity bytes); returns the byte count or 0
    // when it does not fit.
    static std::size_t encode(const JobHeader& header, std::string_view text, void* out, std::size_t capacity);

    // Worker: checks a request's bytes; false for anything malformed.
    static bool decode(const void* data, std::size_t size, JobView& view);

    // Audio thread: checks a result's bytes; false for anything malformed.
    static bool decode_result(const void* data, std::size_t size, JobResult& result);

    // Any thread (no allocation): copies text into the result's message, valid UTF-8,
    // cut (with "...") to fit.
    static void set_text(JobResult& result, std::string_view text);
};

}  // namespace tsv::lv2
