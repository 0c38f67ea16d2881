/*
 * Packs worker requests into plain bytes, unpacks them with checks, and prepares the fixed-size
 * results that go back. A request is a header, its text and a zero byte; encode() and decode()
 * must agree on that layout.
 */
#include "lv2/WorkerJob.h"

#include <cstring>

#include "presets/Utf8Text.h"

namespace tsv::lv2 {
namespace {

// Any thread (no allocation).
bool known_kind(std::uint32_t kind) {
    // Relies on the kinds being numbered without gaps; a kind added after the last one needs this
    // upper bound moved.
    return kind >= static_cast<std::uint32_t>(JobKind::LoadBitmap) && kind <= static_cast<std::uint32_t>(JobKind::LoadFactoryPreset);
}

}  // namespace

// Audio thread.
std::size_t WorkerJob::encode(const JobHeader& header, std::string_view text, void* out, std::size_t capacity) {
    // The extra byte is the terminator: with a 36-byte header, a 6-byte path takes 43 bytes.
    const std::size_t size = sizeof(JobHeader) + text.size() + 1;
    if (size > capacity) return 0;
    // The copy lets text_length come from the text itself, whatever the caller's header says.
    JobHeader h = header;
    h.text_length = static_cast<std::uint32_t>(text.size());
    auto* bytes = static_cast<unsigned char*>(out);
    std::memcpy(bytes, &h, sizeof h);
    if (!text.empty()) std::memcpy(bytes + sizeof h, text.data(), text.size());
    bytes[sizeof h + text.size()] = 0;
    return size;
}

// Worker.
bool WorkerJob::decode(const void* data, std::size_t size, JobView& view) {
    // This minimum also keeps the subtraction below from wrapping.
    if (!data || size < sizeof(JobHeader) + 1) return false;
    JobHeader h;
    // Copied out because the bytes may not be aligned for a JobHeader.
    std::memcpy(&h, data, sizeof h);
    if (!known_kind(static_cast<std::uint32_t>(h.kind))) return false;
    if (h.text_length != size - sizeof(JobHeader) - 1) return false;
    const char* text = static_cast<const char*>(data) + sizeof(JobHeader);
    if (text[h.text_length] != 0 || std::memchr(text, 0, h.text_length)) return false;
    view.header = h;
    // The view points into `data`, so it is valid only as long as those bytes are.
    view.text = std::string_view(text, h.text_length);
    return true;
}

// Audio thread.
bool WorkerJob::decode_result(const void* data, std::size_t size, JobResult& result) {
    if (!data || size != sizeof(JobResult)) return false;
    std::memcpy(&result, data, sizeof result);
    if (!known_kind(static_cast<std::uint32_t>(result.kind))) return false;
    result.text[kResponseTextCapacity - 1] = 0;
    return true;
}

// Any thread (no allocation).
void WorkerJob::set_text(JobResult& result, std::string_view text) {
    // Valid UTF-8 whatever the text holds (a path is any bytes): a byte that starts no
    // character becomes U+FFFD, and a cut falls between characters. No allocation: this
    // runs on the audio thread too.
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    const auto piece_at = [&](std::size_t at, std::size_t& length) {
        std::uint32_t code_point = 0;
        const bool valid = vx::Utf8Text::decode(text, at, code_point, length);
        if (!valid) length = 1;
        return valid;
    };
    std::memset(result.text, 0, sizeof result.text);
    const std::size_t room = kResponseTextCapacity - 1;
    std::size_t needed = 0;
    // Measures first, stopping once the text is known not to fit.
    for (std::size_t at = 0, length = 1; at < text.size() && needed <= room; at += length)
        needed += piece_at(at, length) ? length : 3;
    const bool cut = needed > room;
    // Room is 239 bytes. For 300 ASCII characters the limit drops to 236, and the dots fill the
    // rest before the final zero.
    const std::size_t limit = cut ? room - 3 : room;
    std::size_t out = 0;
    for (std::size_t at = 0, length = 1; at < text.size(); at += length) {
        const bool valid = piece_at(at, length);
        const std::size_t size = valid ? length : 3;
        if (out + size > limit) break;
        std::memcpy(result.text + out, valid ? text.data() + at : kReplacement, size);
        out += size;
    }
    if (cut) std::memcpy(result.text + out, "...", 3);
}

}  // namespace tsv::lv2
