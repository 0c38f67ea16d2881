#pragma once
// Copies a text into a caller's buffer: the whole buffer is zero-filled first, then at
// most size - 1 bytes of the text are copied, so the result is always terminated.
#include <cstring>

namespace vx {

inline void copy_text(char* buffer, unsigned long size, const char* text) {
    if (buffer == nullptr || size == 0) return;
    std::memset(buffer, 0, size);
    if (text == nullptr) return;
    const std::size_t length = std::strlen(text);
    const std::size_t room = static_cast<std::size_t>(size - 1);
    std::memcpy(buffer, text, length < room ? length : room);
}

}  // namespace vx
