/*
 * Converts parameter values to the texts a musician reads and typed texts back to values, guided
 * by each parameter's record. format tries on/off, labels, whole numbers and synced notes before
 * the record's display unit; parse tries words, labels and notes before a number with a unit, and
 * answers with either a value or a reason for refusing. The context supplies what the record
 * cannot: the tempo, the sample rate and the other values, which decide whether a delay reads as a
 * note. Nothing is stored between calls, and parsed values are not clamped to the range.
 */
#include "parameters/ValueText.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "parameters/NoteValues.h"
#include "parameters/ParameterEntries.h"

namespace vx {

namespace {

// Texts and numbers are read and written the same way in every locale: a host that
// sets a decimal comma must not turn "0.375" into 0.
std::string fixed(double v, int decimals) {
    // A number too long for the buffer makes to_chars fail, and the text is then empty rather than
    // cut off.
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    std::string text(buffer, r.ec == std::errc{} ? r.ptr : buffer);
    // A small negative such as -0.04 at one decimal would read "-0.0"; the sign goes only when no
    // other digit than 0 is left.
    if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);   // no "-0.0"
    return text;
}

// As fixed, without trailing zeros after the point ("7.10" -> "7.1", "4.000" -> "4").
std::string trimmed_fixed(double v, int decimals) {
    std::string text = fixed(v, decimals);
    // Without a point the zeros belong to the number: "100" must not become "1". This also keeps
    // back() from being called on an empty text.
    if (text.find('.') == std::string::npos) return text;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

// Three significant figures, no more than max_decimals after the point: 7.13, 11.3, 375.
std::string significant(double v, int max_decimals) {
    const double a = std::fabs(v);
    // The size is judged before rounding, which the trimming evens out: 9.996 becomes "10.00" and
    // then "10".
    int decimals = a < 10.0 ? 2 : a < 100.0 ? 1 : 0;
    if (decimals > max_decimals) decimals = max_decimals;
    return trimmed_fixed(v, decimals);
}

// Times to a tenth of a millisecond below 100 ms (a few samples: what a comb's pitch
// needs), to the millisecond below a second, then to the millisecond in seconds.
std::string time_text(double seconds) {
    const double ms = seconds * 1000.0;
    // 999.6 ms rounds to 1000: shown in seconds.
    if (std::fabs(ms) < 999.5) return significant(ms, 1) + " ms";
    return trimmed_fixed(seconds, 3) + " s";
}

// The limit is 999.5 because 999.7 Hz would round to "1000 Hz"; it reads "1 kHz" instead.
std::string hertz_text(double hz) {
    if (hz < 999.5) return significant(hz, 2) + " Hz";
    return significant(hz / 1000.0, 2) + " kHz";
}

std::string db_text(double db) { return fixed(db, 1) + " dB"; }

// Only ASCII letters change, so the bytes of the note separator and other multi-byte characters
// stay intact.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The result is a view into the caller's text and must not outlive it.
std::string_view trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// The leading number of a text and what follows it; empty when it does not start with one.
struct Number {
    double value;
    std::string_view rest;
};
std::optional<Number> leading_number(std::string_view s) {
    bool negative = false;
    std::string_view body = s;
    // from_chars takes no leading plus, so the sign is read by hand and applied at the end.
    if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    // Requiring a digit or a point after the sign keeps out "inf" and "nan", which from_chars
    // would accept, and a second sign as in "--5".
    if (body.empty() || !((body.front() >= '0' && body.front() <= '9') || body.front() == '.')) return std::nullopt;
    double v = 0.0;
    const auto r = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
    if (r.ec != std::errc{} || !std::isfinite(v)) return std::nullopt;
    return Number{negative ? -v : v, std::string_view(r.ptr, static_cast<std::size_t>(body.data() + body.size() - r.ptr))};
}

bool is_delay(int index) { return index == kDelayL || index == kDelayR; }

// With Sync Delay on in the context, a delay shows the note it plays.
bool synced(const ValueContext& context) {
    // The size is checked first because a context may hold too few values to include Sync Delay;
    // delays then read as plain times.
    return context.values.size() > static_cast<std::size_t>(kSyncDelay) && context.values[kSyncDelay] >= 0.5f;
}

// Between a synced delay's note and its length.
constexpr std::string_view kNoteSeparator = " \u00b7 ";

// These two go by the unit, not the kind, so hidden parameters also read as on/off or whole
// numbers.
bool is_toggle(const ParameterEntry& e) { return e.unit == kUnitBoolean; }
bool is_whole(const ParameterEntry& e) { return e.unit == kUnitIndexed; }

// The value is rounded to the nearest whole number first, so 1.4 finds the label of 1. Null means
// no label matches, and format then falls back to the number.
const char* label_of(const ParameterEntry& e, float value) {
    const float whole = std::floor(value + 0.5f);
    for (const ScalePoint& p : e.points)
        if (p.value == whole) return p.label;
    return nullptr;
}

// The limits are written in the same form as the value itself: with sync on at 120 BPM a delay's
// range runs from the 1/64 triplet to 2/1.
std::string range_text(const ParameterEntry& e, const ValueContext& context) {
    return ValueText::format(e.index, e.min, context) + " to " + ValueText::format(e.index, e.max, context);
}

// What a bare number means for this parameter, and how to write the unit a writer
// probably had in mind.
std::string bare_number_hint(const ParameterEntry& e, double number) {
    switch (e.display) {
    case ValueDisplay::Time:
        return "a bare number is in seconds; for milliseconds write " + trimmed_fixed(number, 3) + " ms";
    case ValueDisplay::Percent:
        return "a bare number is a fraction of 0 to 1; for percent write " + trimmed_fixed(number, 3) + " %";
    case ValueDisplay::FaderDecibels:
        return "a bare number is a gain of 0 to 1; for decibels write " + trimmed_fixed(number, 3) + " dB";
    case ValueDisplay::ToneCorner:
        return "a bare number is the filter coefficient 0 to 1; for a corner frequency write " +
               trimmed_fixed(number, 3) + " Hz, for percent " + trimmed_fixed(number, 3) + " %";
    // The empty text tells parse to leave out the bracketed hint.
    default: return "";
    }
}

}  // namespace

std::optional<double> ValueText::toneCorner(float cutoff, double sample_rate) {
    // The one-pole low-pass y += c (x - y) is 3 dB down where sin(w / 2) = c / (2 sqrt(1 - c)).
    const double c = cutoff;
    // The limits on c come before the square root and the division, which fail at 1 and above.
    if (!(sample_rate > 0.0) || !(c > 0.0) || !(c < 1.0)) return std::nullopt;
    const double s = c / (2.0 * std::sqrt(1.0 - c));
    // Above a coefficient of about 0.828 the filter never falls by 3 dB below half the sample
    // rate, so it has no corner and format shows a percentage. For comparison, 0.5 at 48 kHz gives
    // about 5.5 kHz.
    if (s > 1.0) return std::nullopt;
    return 2.0 * std::asin(s) * sample_rate / (2.0 * std::numbers::pi);
}

// Solves the equation in toneCorner for c, which gives c = 2s (sqrt(s² + 1) - s). At 48 kHz, 800
// Hz becomes about 0.099, and half the sample rate gives the largest result, about 0.828.
std::optional<float> ValueText::cutoffForCorner(double hertz, double sample_rate) {
    if (!(sample_rate > 0.0) || !(hertz >= 0.0) || hertz > 0.5 * sample_rate) return std::nullopt;
    const double s = std::sin(std::numbers::pi * hertz / sample_rate);
    return static_cast<float>(2.0 * s * (std::sqrt(s * s + 1.0) - s));
}

std::string ValueText::format(int index, float value, const ValueContext& context) {
    const ParameterEntry* e = parameter_entry(index);
    if (e == nullptr) return fixed(value, 2);
    if (is_toggle(*e)) return value > 0.5f ? "On" : "Off";
    if (const char* label = e->enumeration ? label_of(*e, value) : nullptr) return label;
    if (is_whole(*e)) return fixed(std::floor(value + 0.5f), 0);
    const double v = value;
    if (is_delay(index) && synced(context)) {
        // No note comes back when the tempo is unusable, and the delay is then shown as a plain
        // time below. At 60 BPM a stored 0.375 s reads as the dotted eighth with a length of 0.750
        // s.
        if (const std::optional<int> note = NoteValues::nearest(v, context.tempo, e->max))
            return std::string(NoteValues::name(*note)) + std::string(kNoteSeparator) +
                   fixed(NoteValues::seconds_at(*note, context.tempo), 3) + " s";
    }
    switch (e->display) {
    case ValueDisplay::Time: return time_text(v);
    case ValueDisplay::Decibels: return db_text(v);
    // The logarithm needs a gain above zero; 0.5 reads "-6.0 dB".
    case ValueDisplay::FaderDecibels: return v > 0.0 ? db_text(20.0 * std::log10(v)) : "-inf dB";
    case ValueDisplay::Percent: return trimmed_fixed(v * 100.0, 1) + " %";
    case ValueDisplay::ToneCorner:
        if (const auto hz = toneCorner(value, context.sample_rate)) return hertz_text(*hz);
        return trimmed_fixed(v * 100.0, 1) + " %";
    case ValueDisplay::Ratio: return trimmed_fixed(v, 1) + ":1";
    case ValueDisplay::Plain: break;
    }
    return fixed(v, 2);
}

std::string ValueText::describe(int index, float value, const ValueContext& context) {
    const ParameterEntry* e = parameter_entry(index);
    if (e == nullptr) return "";
    return std::string(e->name) + ": " + format(index, value, context);
}

// Each text here is a form that parse accepts for the same parameter, as its refusals quote it as
// a pattern to follow. The frequency form also needs a sample rate in the context.
std::string ValueText::example(int index) {
    const ParameterEntry* e = parameter_entry(index);
    if (e == nullptr) return "";
    if (is_toggle(*e)) return "on";
    if (e->enumeration && !e->points.empty()) return e->points.back().label;
    if (is_whole(*e)) return fixed(std::floor(e->initial + 0.5f), 0);
    switch (e->display) {
    case ValueDisplay::Time: return "375 ms";
    case ValueDisplay::Decibels:
    case ValueDisplay::FaderDecibels: return "-6 dB";
    case ValueDisplay::Percent: return "50 %";
    case ValueDisplay::ToneCorner: return "800 Hz";
    case ValueDisplay::Ratio: return "4:1";
    case ValueDisplay::Plain: break;
    }
    return fixed(0.5 * (e->min + e->max), 2);
}

ValueText::Parsed ValueText::parse(int index, std::string_view typed, const ValueContext& context) {
    const ParameterEntry* e = parameter_entry(index);
    if (e == nullptr) return {std::nullopt, "no parameter " + std::to_string(index)};
    const std::string name = e->name;
    const std::string_view text = trim(typed);
    const auto refuse = [&](const std::string& why) { return Parsed{std::nullopt, name + ": " + why}; };
    if (text.empty()) return refuse("no value given (e.g. " + example(index) + ")");
    const std::string word = lower(text);

    if (is_toggle(*e)) {
        if (word == "on" || word == "yes" || word == "true") return {1.0f, ""};
        if (word == "off" || word == "no" || word == "false") return {0.0f, ""};
    }
    // Labels are compared whole, ahead of numbers; a choice can still be typed as its number,
    // since "1" goes on to the number path.
    for (const ScalePoint& p : e->points)
        if (lower(p.label) == word) return {p.value, ""};
    if (e->display == ValueDisplay::FaderDecibels && (word == "-inf" || word == "-inf db" || word == "-infdb"))
        return {0.0f, ""};
    if (is_delay(index)) {
        // A note, also as a synced delay shows it (the length after the separator is
        // the note's at the tempo, not a second value).
        const std::string_view note_text = text.substr(0, text.find(kNoteSeparator));
        // Notes come before numbers because "1/4" would otherwise read as 1 with the unit "/4".
        // The result is the length at 120 BPM whatever the current tempo, since that is how a
        // stored delay names its note: the dotted eighth shown as 0.750 s at 60 BPM parses back to
        // 0.375.
        if (const std::optional<int> note = NoteValues::parse(note_text))
            return {static_cast<float>(NoteValues::reference_seconds(*note)), ""};
    }

    std::optional<Number> number = leading_number(text);
    // "0.1.2" and "1e" are no numbers followed by a unit.
    if (number && !number->rest.empty()) {
        const char c = number->rest.front();
        if ((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-') number.reset();
    }
    if (!number) {
        std::string forms = "e.g. " + example(index);
        if (is_toggle(*e)) forms = "on or off";
        else if (e->enumeration) {
            forms.clear();
            for (const ScalePoint& p : e->points) forms += (forms.empty() ? "" : ", ") + std::string(p.label);
        }
        return refuse("'" + std::string(text) + "' is not a value (" + forms + ")");
    }
    // An empty unit marks a bare number, which alone goes through the range test further down.
    const std::string unit = lower(trim(number->rest));
    const double n = number->value;
    double value = n;
    const std::string own = e->unit_symbol ? lower(e->unit_symbol) : std::string();
    // The record's own unit ("s", "dB", "coef") leaves the value as it stands.
    if (!unit.empty() && unit != own) {
        bool known = false;
        switch (e->display) {
        case ValueDisplay::Time:
            if (unit == "ms") value = n / 1000.0, known = true;
            else if (unit == "s" || unit == "sec") known = true;
            break;
        case ValueDisplay::Decibels: known = unit == "db"; break;
        case ValueDisplay::FaderDecibels:
            // -6 dB becomes a gain of about 0.501; "coef" was already accepted above as the
            // record's own unit.
            if (unit == "db") value = std::pow(10.0, n / 20.0), known = true;
            break;
        case ValueDisplay::Percent:
            if (unit == "%") value = n / 100.0, known = true;
            break;
        case ValueDisplay::ToneCorner:
            if (unit == "%") {
                value = n / 100.0;
                known = true;
            } else if (unit == "hz" || unit == "khz") {
                const double hz = unit == "khz" ? n * 1000.0 : n;
                if (!(context.sample_rate > 0.0)) return refuse("a corner frequency needs the sample rate; write a percentage");
                const std::optional<float> c = cutoffForCorner(hz, context.sample_rate);
                if (!c) {
                    return refuse("the tone filter's corner goes from 0 Hz to " + hertz_text(0.5 * context.sample_rate) +
                                  " (at " + trimmed_fixed(context.sample_rate, 0) + " Hz), not " + std::string(text));
                }
                // Returned at once, as the coefficient is already a finite float.
                return {*c, ""};
            }
            break;
        case ValueDisplay::Ratio: known = unit == ":1"; break;
        case ValueDisplay::Plain: break;
        }
        // A parameter with a plain display accepts no unit but its record's own.
        if (!known) {
            return refuse("'" + std::string(text) + "': unknown unit '" + std::string(trim(number->rest)) + "' (e.g. " +
                          example(index) + ")");
        }
    }
    if (unit.empty()) {
        // A bare number well beyond the range is a unit forgotten, not a value to clamp.
        const double width = static_cast<double>(e->max) - static_cast<double>(e->min);
        if (n < e->min - width || n > e->max + width) {
            std::string hint = bare_number_hint(*e, n);
            return refuse(std::string(text) + " is far outside " + range_text(*e, context) +
                          (hint.empty() ? "" : " (" + hint + ")"));
        }
    }
    // A number with a unit skips the range test, so one that fits a double but not a float, such
    // as "1e39 s", is caught here.
    if (!std::isfinite(static_cast<float>(value))) return refuse("'" + std::string(text) + "' is too large");
    return {static_cast<float>(value), ""};
}

}  // namespace vx
