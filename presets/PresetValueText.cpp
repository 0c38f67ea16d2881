/*
 * Converts parameter values to and from text independently of the process locale.
 */
#include "presets/PresetValueText.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace vx {

std::string PresetValueText::format(float value) {
    char buffer[64];
    // 0.1f gives "0.1" and 123456 gives "1.2346e+05"; no terminator is written, so result.ptr
    // marks the end.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, double(value), std::chars_format::general, 5);
    return std::string(buffer, result.ptr);
}

double PresetValueText::parse(const std::string& text) {
    // Created once and kept for the life of the process.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtod_l(text.c_str(), nullptr, c_locale);
}

}  // namespace vx
