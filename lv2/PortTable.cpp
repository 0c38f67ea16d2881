#include "lv2/PortTable.h"

#include <cctype>
#include <cmath>
#include <set>
#include <stdexcept>

#include "parameters/ParameterEntries.h"
#include "parameters/ValueText.h"
#include "lv2/PortIndex.h"

namespace tsv::lv2 {
namespace {

constexpr const char* kFillerName = "unknwn";

// The Turtle unit of a note's unit symbol.
std::string unit_curie(const std::string& symbol) {
    if (symbol == "s") return "units:s";
    if (symbol == "dB") return "units:db";
    if (symbol == "coef") return "units:coef";
    if (symbol == "ratio") return "tsv:ratio";
    return {};
}

// Build time (the Turtle generator).
PortDescription make_fixed(std::uint32_t index, PortKind kind, const char* symbol, const char* name,
                           const char* comment) {
    PortDescription p;
    p.index = index;
    p.kind = kind;
    p.symbol = symbol;
    p.name = name;
    p.comment = comment;
    return p;
}

// Build time (the Turtle generator).
PortDescription make_audio(std::uint32_t index, bool input, bool left) {
    PortDescription p = make_fixed(index, input ? PortKind::AudioIn : PortKind::AudioOut,
                                   input ? (left ? "in_l" : "in_r") : (left ? "out_l" : "out_r"),
                                   input ? (left ? "In L" : "In R") : (left ? "Out L" : "Out R"),
                                   input ? (left ? "Left audio input." : "Right audio input.")
                                         : (left ? "Left audio output." : "Right audio output."));
    p.group = input ? "tsv:mainIn" : "tsv:mainOut";
    p.designation = left ? "pg:left" : "pg:right";
    return p;
}

}  // namespace

// Build time (the Turtle generator).
std::string PortTable::symbol_for(const std::string& name, std::uint32_t index) {
    if (name == kFillerName) return std::string(kFillerName) + "_" + std::to_string(index);
    std::string symbol;
    for (unsigned char c : name) symbol += std::isalnum(c) ? static_cast<char>(std::tolower(c)) : '_';
    if (symbol.empty() || std::isdigit(static_cast<unsigned char>(symbol.front()))) symbol.insert(0, "p_");
    return symbol;
}

// Build time (the Turtle generator).
PortTable::PortTable(std::vector<ParameterRecord> parameters) : parameters_(std::move(parameters)) {
    if (parameters_.size() != kParameterCount)
        throw std::invalid_argument("the effect reports " + std::to_string(parameters_.size()) +
                                    " parameters, the plug-in has " + std::to_string(kParameterCount) +
                                    " parameter ports");
    std::set<std::string> symbols;
    for (std::uint32_t i = 0; i < kParameterCount; ++i) {
        const ParameterRecord& r = parameters_[i];
        PortDescription p;
        p.index = i;
        p.kind = PortKind::ControlIn;
        p.name = r.name;
        p.symbol = symbol_for(p.name, i);
        // A range that starts at the effect's tiny floor (1e-8, which the effect holds
        // itself for any smaller value) is declared from 0: hosts that show three
        // decimals read the floor as 0.000 and refuse it as below the minimum.
        p.min = r.min == vx::kTinyParameterValue ? 0.0f : r.min;
        p.max = r.max;
        p.default_value = vx::clamp_to_range(r.value, p.min, r.max);
        p.integer = r.unit == vx::kUnitIndexed;
        p.toggled = r.unit == vx::kUnitBoolean;
        p.unit = unit_curie(r.unit_symbol);
        // The effect moves the scan positions itself: hosts show them through the scan
        // outputs, and keep them off their generic controls and automation lanes; the
        // same for the placeholders and the controls no processing reads (they stay
        // in the state, the programs and the banks). None is marked
        // pprops:notAutomatic: Ardour 7 stores an automation list for every control
        // and, on reopening a session, warns about each list of a port marked so (as
        // for pprops:expensive and pprops:causesArtifacts); a port not on the GUI it
        // loads quietly.
        p.hidden = r.name == kFillerName || !r.automatable || r.inert;
        p.enumeration = r.enumeration;
        p.logarithmic = r.logarithmic;
        p.comment = r.comment;
        p.scale_points = r.points;
        ports_.push_back(std::move(p));
    }
    ports_.push_back(make_audio(kPortInL, true, true));
    ports_.push_back(make_audio(kPortInR, true, false));
    ports_.push_back(make_audio(kPortOutL, false, true));
    ports_.push_back(make_audio(kPortOutR, false, false));
    for (std::uint32_t scan : {kPortScanL, kPortScanR}) {
        PortDescription p = make_fixed(scan, PortKind::ControlOut, scan == kPortScanL ? "scan_l" : "scan_r",
                                       scan == kPortScanL ? "Scan L" : "Scan R",
                                       scan == kPortScanL ? "Scan position of the left bitmap, as the effect reports it."
                                                          : "Scan position of the right bitmap, as the effect reports it.");
        const ParameterRecord& r = parameters_[scan == kPortScanL ? kParamScanL : kParamScanR];
        p.min = r.min;
        p.max = r.max;
        p.default_value = r.value;
        ports_.push_back(std::move(p));
    }
    ports_.push_back(make_fixed(kPortControl, PortKind::AtomIn, "control", "Control",
                                "Host transport and requests of the editor and the host."));
    ports_.push_back(make_fixed(kPortNotify, PortKind::AtomOut, "notify", "Notify",
                                "Bitmaps, values, programs and messages for the editor and the host."));
    groups_.push_back({"tsv:mainIn", "main_in", "Main In", true});
    groups_.push_back({"tsv:mainOut", "main_out", "Main Out", false});

    for (const PortDescription& p : ports_) {
        if (!symbols.insert(p.symbol).second)
            throw std::invalid_argument("port symbol '" + p.symbol + "' is not unique");
    }
    for (const PortGroup& g : groups_) {
        if (!symbols.insert(g.symbol).second)
            throw std::invalid_argument("group symbol '" + g.symbol + "' is not unique among the port symbols");
    }
}

// Build time (the Turtle generator).
std::vector<ParameterRecord> PortTable::read_parameters() {
    std::vector<ParameterRecord> records;
    for (const vx::ParameterEntry& entry : vx::kParameterEntries) {
        ParameterRecord r;
        r.name = entry.name;
        r.unit = entry.unit;
        r.min = entry.min;
        r.max = entry.max;
        r.value = entry.initial;
        r.automatable = entry.automatable;
        r.inert = entry.kind == vx::ParameterKind::Hidden;
        r.comment = entry.comment;
        for (const vx::ScalePoint& point : entry.points) r.points.emplace_back(point.value, point.label);
        // Marks in the unit the editor shows, for hosts' generic sliders: Out's dB on
        // its gain, Mix's dry, middle and wet.
        if (entry.points.empty() && entry.display == vx::ValueDisplay::FaderDecibels) {
            for (double db : {0.0, -6.0, -12.0, -18.0, -24.0, -36.0}) {
                const float gain = static_cast<float>(std::pow(10.0, db / 20.0));
                r.points.emplace_back(gain, vx::ValueText::format(entry.index, gain));
            }
            r.points.emplace_back(0.0f, vx::ValueText::format(entry.index, 0.0f));
        }
        if (entry.index == vx::kMix) {
            r.points = {{0.0f, "dry (0 %)"}, {0.5f, "50 %"}, {1.0f, "wet (100 %)"}};
        }
        r.enumeration = entry.enumeration;
        r.logarithmic = entry.logarithmic;
        r.unit_symbol = entry.unit_symbol ? entry.unit_symbol : "";
        records.push_back(std::move(r));
    }
    return records;
}

}  // namespace tsv::lv2
