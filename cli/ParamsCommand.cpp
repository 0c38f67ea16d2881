// tessivar params: the effect's parameter table.
#include <algorithm>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "cli/CommandRegistry.h"
#include "cli/OptionCursor.h"
#include "parameters/ParameterEntries.h"
#include "parameters/ValueText.h"

namespace {

using namespace tsv::cli;

const char* const kUsage =
    "usage: tessivar params\n"
    "\n"
    "Lists the effect's 55 parameters: index, name, unit, range, the value a new\n"
    "instance starts with, that value as the editor shows it (at 44100 Hz), and\n"
    "what the parameter does (with the labels of the choices).\n"
    "\n"
    "`tessivar render --set` takes these names or indices with a value as shown\n"
    "(\"375ms\", \"0.375 s\", \"-6dB\", \"50%\", \"800 Hz\", \"on\", \"Follow L\") or a bare\n"
    "number in the unit of the unit column. Values near the range are clamped by\n"
    "the effect; a bare number far outside it (\"Delay L=375\") is refused with a\n"
    "hint at the unit. Parameters named \"unknwn\" are unused placeholders.\n"
    "\n"
    "example:\n"
    "  tessivar params\n";

// Gives the word for the unit column; a unit without a case of its own shows as "-".
const char* unit_text(int unit) {
    switch (unit) {
        case vx::kUnitIndexed: return "index";
        case vx::kUnitBoolean: return "on/off";
        case vx::kUnitSeconds: return "s";
        case vx::kUnitDecibels: return "dB";
        case vx::kUnitGain: return "gain";
        case vx::kUnitFader: return "fader";
        case vx::kUnitRatio: return "ratio";
        default: return "-";
    }
}

std::string number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

// Collects the rows as text before printing, because the widths of the name and shown columns
// depend on their longest entries.
int run_params(std::span<const std::string> args) {
    // The command takes no arguments, so the first word that next() delivers, a positional one
    // included, ends it with an exception.
    OptionCursor cursor(args, "params");
    while (cursor.next()) cursor.reject();

    struct Row {
        int index;
        std::string name, unit, min, max, initial, shown, note;
    };
    std::vector<Row> rows;
    // The starting widths, 4 and 5, are the lengths of the headings "name" and "shown", so those
    // columns cannot become narrower than their headings.
    std::size_t width = 4;
    std::size_t shown_width = 5;
    for (const vx::ParameterEntry& entry : vx::kParameterEntries) {
        std::string text = entry.comment;
        if (!entry.points.empty()) {
            text += " [";
            // Choices follow the description as value and label pairs, in the form "[0 A, 1 B]"; k
            // is 0 for the first pair, which therefore gets no comma.
            for (std::size_t k = 0; k < entry.points.size(); ++k)
                text += (k ? ", " : "") + number(entry.points[k].value) + " " + entry.points[k].label;
            text += "]";
        }
        // The number and the formatted text are both made from this clamped value, so the two
        // columns agree.
        const float initial = entry.clamp(entry.initial);
        rows.push_back({entry.index, entry.name, unit_text(entry.unit), number(entry.min), number(entry.max),
                        number(initial),
                        vx::ValueText::format(entry.index, initial, vx::ValueContext{.sample_rate = 44100.0}), text});
        shown_width = std::max(shown_width, rows.back().shown.size());
        width = std::max(width, rows.back().name.size());
    }
    // The '*' width in printf expects an int, and passing a std::size_t there would be undefined
    // behaviour.
    const int w = static_cast<int>(width);
    const int sw = static_cast<int>(shown_width);
    std::printf("%5s  %-*s  %-6s  %6s  %6s  %8s  %-*s  %s\n", "index", w, "name", "unit", "min", "max", "initial", sw,
                "shown", "what it does");
    for (const Row& r : rows)
        std::printf("%5d  %-*s  %-6s  %6s  %6s  %8s  %-*s  %s\n", r.index, w, r.name.c_str(), r.unit.c_str(),
                    r.min.c_str(), r.max.c_str(), r.initial.c_str(), sw, r.shown.c_str(), r.note.c_str());
    return 0;
}

// Built during static initialization, so the command is handed over without a call from elsewhere
// in this code.
const CommandRegistration registration{{"params", "list the effect's parameters", kUsage, &run_params}};

}  // namespace
