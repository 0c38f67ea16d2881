#include "lv2/WorkerJob.h"

#include <cstring>

namespace tsv::lv2 {
namespace {

bool known_kind(std::uint32_t kind) {
    return kind >= static_cast<std::uint32_t>(JobKind::LoadBitmap) && kind <= static_cast<std::uint32_t>(JobKind::LoadFactoryPreset);
}

}  // namespace

std::size_t WorkerJob::encode(const JobHeader& header, std::string_view text, void* out, std::size_t capacity) {
    const std::size_t size = sizeof(JobHeader) + text.size() + 1;
    if (size > capacity) return 0;
    JobHeader h = header;
    h.text_length = static_cast<std::uint32_t>(text.size());
    auto* bytes = static_cast<unsigned char*>(out);
    std::memcpy(bytes, &h, sizeof h);
    if (!text.empty()) std::memcpy(bytes + sizeof h, text.data(), text.size());
    bytes[sizeof h + text.size()] = 0;
    return size;
}

bool WorkerJob::decode(const void* data, std::size_t size, JobView& view) {
    if (!data || size < sizeof(JobHeader) + 1) return false;
    JobHeader h;
    std::memcpy(&h, data, sizeof h);
    if (!known_kind(static_cast<std::uint32_t>(h.kind))) return false;
    if (h.text_length != size - sizeof(JobHeader) - 1) return false;
    const char* text = static_cast<const char*>(data) + sizeof(JobHeader);
    if (text[h.text_length] != 0 || std::memchr(text, 0, h.text_length)) return false;
    view.header = h;
    view.text = std::string_view(text, h.text_length);
    return true;
}

bool WorkerJob::decode_result(const void* data, std::size_t size, JobResult& result) {
    if (!data || size != sizeof(JobResult)) return false;
    std::memcpy(&result, data, sizeof result);
    if (!known_kind(static_cast<std::uint32_t>(result.kind))) return false;
    result.text[kResponseTextCapacity - 1] = 0;
    return true;
}

void WorkerJob::set_text(JobResult& result, std::string_view text) {
    std::memset(result.text, 0, sizeof result.text);
    const std::size_t room = kResponseTextCapacity - 1;
    if (text.size() <= room) {
        std::memcpy(result.text, text.data(), text.size());
        return;
    }
    std::memcpy(result.text, text.data(), room - 3);
    std::memcpy(result.text + room - 3, "...", 3);
}

}  // namespace tsv::lv2
