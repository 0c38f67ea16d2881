#pragma once
// Strict conversion of command-line texts to numbers. The whole text must be the
// number (no leading or trailing characters, no blanks); otherwise the functions
// throw std::runtime_error with a one-line message that names `what`, e.g.
//   NumberText::to_int("12x", "--block")  ->  "--block: '12x' is not a whole number"
#include <string>
#include <string_view>

namespace tsv::render {

class NumberText {
public:
    // A decimal integer, optionally signed.
    static long to_int(std::string_view text, std::string_view what);
    // A finite decimal or exponent-notation number ("0.25", "-3", "1e-3").
    // "nan", "inf" and values beyond the double range are rejected.
    static double to_double(std::string_view text, std::string_view what);
    // As to_double, and the value must also be finite as a float.
    static float to_float(std::string_view text, std::string_view what);
};

}  // namespace tsv::render
