/*
 * Keeps the fixed message apart from the reason, so what() yields the message alone.
 */
#include "presets/PresetException.h"

#include <utility>

namespace vx {

PresetException::PresetException(std::string message_text, std::string detail_text)
    : message(std::move(message_text)), detail(std::move(detail_text)) {}

const char* PresetException::what() const noexcept { return message.c_str(); }

std::string PresetException::describe() const {
    // "Load failed" with "the document is empty" gives "Load failed: the document is empty".
    return detail.empty() ? message : message + ": " + detail;
}

}  // namespace vx
