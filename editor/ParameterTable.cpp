#include "editor/ParameterTable.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "engine/NoteValues.h"
#include "parameters/ParameterEntries.h"

namespace tsv::editor {

namespace {


std::string lower(std::string_view s) {
    std::string out;
    for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string trimmed(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

}  // namespace

const vx::ParameterEntry* ParameterTable::entry(int index) { return vx::parameter_entry(index); }

vx::ParameterKind ParameterTable::kind(int index) {
    const vx::ParameterEntry* s = entry(index);
    return s ? s->kind : vx::ParameterKind::Hidden;
}

bool ParameterTable::isOffered(int index) { return entry(index) != nullptr && kind(index) != vx::ParameterKind::Hidden; }

float ParameterTable::defaultValue(int index) {
    const vx::ParameterEntry* s = entry(index);
    return s ? clamp(index, s->initial) : 0.0f;
}

float ParameterTable::clamp(int index, float value) {
    const vx::ParameterEntry* s = entry(index);
    if (s == nullptr) return value;
    switch (s->kind) {
    case vx::ParameterKind::Toggle:
    case vx::ParameterKind::Choice:
    case vx::ParameterKind::Integer: value = std::floor(value + 0.5f); break;
    default: break;
    }
    return s->clamp(value);
}

std::string ParameterTable::unitText(int index) {
    if (entry(index) == nullptr) return "";
    // The notes' unit symbols; coefficients and ratios go without one after the number.
    const char* unit = entry(index)->unit_symbol;
    if (unit == nullptr) return "";
    const std::string_view u = unit;
    return (u == "s" || u == "dB") ? std::string(u) : std::string();
}

static bool isRatio(int index) {
    const vx::ParameterEntry* s = ParameterTable::entry(index);
    const char* unit = s ? s->unit_symbol : nullptr;
    return unit != nullptr && std::string_view(unit) == "ratio";
}

std::string ParameterTable::label(int index, int value) {
    if (kind(index) != vx::ParameterKind::Choice) return "";
    for (const vx::ScalePoint& p : entry(index)->points)
        if (static_cast<int>(p.value) == value) return p.label;
    return "";
}

std::string ParameterTable::note(int index) {
    if (entry(index) == nullptr) return "";
    const char* comment = entry(index)->comment;
    return comment ? comment : "";
}

std::string ParameterTable::displayText(int index, float value) {
    const vx::ParameterEntry* s = entry(index);
    char buffer[64];
    if (s != nullptr) {
        switch (s->kind) {
        case vx::ParameterKind::Toggle: return value > 0.5f ? "On" : "Off";
        case vx::ParameterKind::Choice: {
            const std::string text = label(index, static_cast<int>(std::floor(value + 0.5f)));
            if (!text.empty()) return text;
            break;
        }
        case vx::ParameterKind::Integer:
            std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(std::floor(value + 0.5f)));
            return buffer;
        default: break;
        }
    }
    std::snprintf(buffer, sizeof buffer, "%0.2f", static_cast<double>(value));
    std::string text = buffer;
    if (s != nullptr && isRatio(index)) text += ":1";
    const std::string unit = unitText(index);
    if (!unit.empty()) text += " " + unit;
    return text;
}

std::string ParameterTable::syncedDelayText(int index, float seconds, double tempo) {
    const vx::ParameterEntry* s = entry(index);
    const std::optional<int> note = s ? vx::NoteValues::nearest(seconds, tempo, s->max) : std::nullopt;
    if (!note) return displayText(index, seconds);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s \u00b7 %.3f s", vx::NoteValues::name(*note),
                  vx::NoteValues::seconds_at(*note, tempo));
    return buffer;
}

std::string ParameterTable::describe(int index, float value) {
    const vx::ParameterEntry* s = entry(index);
    if (s == nullptr) return "";
    return std::string(s->name) + ": " + displayText(index, value);
}

std::optional<float> ParameterTable::parse(int index, const std::string& typed) {
    const vx::ParameterEntry* s = entry(index);
    if (s == nullptr) return std::nullopt;
    const std::string text = trimmed(typed);
    if (text.empty()) return std::nullopt;
    const std::string word = lower(text);
    if (s->kind == vx::ParameterKind::Toggle) {
        if (word == "on" || word == "yes" || word == "true") return 1.0f;
        if (word == "off" || word == "no" || word == "false") return 0.0f;
    }
    if (s->kind == vx::ParameterKind::Choice) {
        for (int v = static_cast<int>(s->min); v <= static_cast<int>(s->max); ++v) {
            if (lower(label(index, v)) == word) return static_cast<float>(v);
        }
    }
    if (index == vx::kDelayL || index == vx::kDelayR) {
        if (const std::optional<int> note = vx::NoteValues::parse(text))
            return static_cast<float>(vx::NoteValues::reference_seconds(*note));
    }
    const char* begin = text.c_str();
    char* end = nullptr;
    const double number = std::strtod(begin, &end);
    if (end == begin || !std::isfinite(number)) return std::nullopt;
    std::string rest = lower(trimmed(std::string(end)));
    double scale = 1.0;
    if (unitText(index) == "s" && rest == "ms") {
        scale = 0.001;
        rest.clear();
    } else if (isRatio(index) && rest == ":1") {
        rest.clear();
    } else if (!rest.empty() && rest == lower(unitText(index))) {
        rest.clear();
    }
    if (!rest.empty()) return std::nullopt;
    return static_cast<float>(number * scale);
}

}  // namespace tsv::editor
