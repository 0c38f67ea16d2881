/*
 * Converts texts to numbers with from_chars, which ignores the locale, and turns each kind of
 * failure into an exception that quotes the text as it was given. The integer and double
 * conversions share the sign handling and the check that the whole text was used; the float
 * conversion builds on the double one and adds its own range check.
 */
#include "render/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace tsv::render {

namespace {

std::string quoted(std::string_view what, std::string_view text) {
    return std::string(what) + ": '" + std::string(text) + "'";
}

// from_chars does not accept a leading '+'; a command line may well carry one.
std::string_view without_plus(std::string_view text) {
    // A plus goes only when something other than a sign follows, so "+5" becomes "5" while "+" and
    // "+-5" stay as they are and are refused.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    return text;
}

}  // namespace

long NumberText::to_int(std::string_view text, std::string_view what) {
    const std::string_view digits = without_plus(text);
    long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Leftover characters are tested before the range, so a huge number followed by "x" is
    // reported as not a whole number.
    if (digits.empty() || error == std::errc::invalid_argument || end != digits.data() + digits.size())
        throw std::runtime_error(quoted(what, text) + " is not a whole number");
    if (error == std::errc::result_out_of_range) throw std::runtime_error(quoted(what, text) + " is out of range");
    return value;
}

double NumberText::to_double(std::string_view text, std::string_view what) {
    const std::string_view digits = without_plus(text);
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
    if (digits.empty() || error == std::errc::invalid_argument || end != digits.data() + digits.size())
        throw std::runtime_error(quoted(what, text) + " is not a number");
    // The general format also accepts "inf" and "nan" without an error, so the value itself has to
    // be tested.
    if (error == std::errc::result_out_of_range || !std::isfinite(value))
        throw std::runtime_error(quoted(what, text) + " is not a finite number");
    return value;
}

float NumberText::to_float(std::string_view text, std::string_view what) {
    const double value = to_double(text, what);
    // Compared as a double, before the cast, because converting a value beyond the float range is
    // undefined. 1e39 is refused here.
    if (std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max()))
        throw std::runtime_error(quoted(what, text) + " is out of range");
    return static_cast<float>(value);
}

}  // namespace tsv::render
