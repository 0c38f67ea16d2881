#pragma once
// The text form of a parameter value in a bank: the value widened to double and written
// like printf's "%0.5g" (five significant digits, trailing zeros dropped, a point as the
// decimal separator whatever the locale), and read back like strtod in the "C" locale
// (leading blanks skipped, reading stops at the first character that does not fit, no
// number at all reads as 0).
#include <string>

namespace vx {

class PresetValueText {
public:
    static std::string format(float value);
    static double parse(const std::string& text);
};

}  // namespace vx
