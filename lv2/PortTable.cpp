#include "lv2/PortTable.h"

#include <cctype>
#include <set>
#include <stdexcept>

#include "engine/EffectTessivar.h"
#include "lv2/PortIndex.h"

namespace tsv::lv2 {
namespace {

constexpr const char* kFillerName = "unknwn";

// Engine unit codes.
constexpr int kUnitIndexed = 1;
constexpr int kUnitBoolean = 2;
constexpr int kUnitSeconds = 4;
constexpr int kUnitDecibels = 13;

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

PortDescription make_fixed(std::uint32_t index, PortKind kind, const char* symbol, const char* name) {
    PortDescription p;
    p.index = index;
    p.kind = kind;
    p.symbol = symbol;
    p.name = name;
    return p;
}

}  // namespace

std::string PortTable::symbol_for(const std::string& name, std::uint32_t index) {
    if (name == kFillerName) return std::string(kFillerName) + "_" + std::to_string(index);
    std::string symbol;
    for (unsigned char c : name) symbol += std::isalnum(c) ? static_cast<char>(std::tolower(c)) : '_';
    if (symbol.empty() || std::isdigit(static_cast<unsigned char>(symbol.front()))) symbol.insert(0, "p_");
    return symbol;
}

PortTable::PortTable(std::vector<ParameterRecord> parameters) : parameters_(std::move(parameters)) {
    if (parameters_.size() != kParameterCount)
        throw std::invalid_argument("the effect reports " + std::to_string(parameters_.size()) +
                                    " parameters, the plug-in has " + std::to_string(kParameterCount) +
                                    " parameter ports");
    std::set<std::string> names;
    std::set<std::string> symbols;
    for (std::uint32_t i = 0; i < kParameterCount; ++i) {
        const ParameterRecord& r = parameters_[i];
        PortDescription p;
        p.index = i;
        p.kind = PortKind::ControlIn;
        p.name = r.name;
        // The right channel's twin of a left-channel control carries the left name in
        // the engine's table ("Reverse L" at 4 and 5); hosts show it as the R control.
        if (r.name != kFillerName && names.count(r.name) && ends_with(r.name, " L"))
            p.name = r.name.substr(0, r.name.size() - 1) + "R";
        names.insert(p.name);
        p.symbol = symbol_for(p.name, i);
        p.min = r.min;
        p.max = r.max;
        p.default_value = r.value < r.min ? r.min : (r.value > r.max ? r.max : r.value);
        p.integer = r.unit == kUnitIndexed;
        p.toggled = r.unit == kUnitBoolean;
        if (r.unit == kUnitSeconds) p.unit = "units:s";
        if (r.unit == kUnitDecibels) p.unit = "units:db";
        p.hidden = r.name == kFillerName;
        if (!r.automatable) {
            p.not_automatic = true;
            p.comment = "Where the bitmap scan starts. The effect moves the scan itself; "
                        "the scan position outputs show where it is.";
        }
        ports_.push_back(std::move(p));
    }
    ports_.push_back(make_fixed(kPortInL, PortKind::AudioIn, "in_l", "In L"));
    ports_.push_back(make_fixed(kPortInR, PortKind::AudioIn, "in_r", "In R"));
    ports_.push_back(make_fixed(kPortOutL, PortKind::AudioOut, "out_l", "Out L"));
    ports_.push_back(make_fixed(kPortOutR, PortKind::AudioOut, "out_r", "Out R"));
    for (std::uint32_t scan : {kPortScanL, kPortScanR}) {
        PortDescription p = make_fixed(scan, PortKind::ControlOut, scan == kPortScanL ? "scan_l" : "scan_r",
                                       scan == kPortScanL ? "Scan L" : "Scan R");
        const ParameterRecord& r = parameters_[scan == kPortScanL ? kParamScanL : kParamScanR];
        p.min = r.min;
        p.max = r.max;
        p.default_value = r.value;
        p.comment = "Scan position of the bitmap, as the effect reports it.";
        ports_.push_back(std::move(p));
    }
    ports_.push_back(make_fixed(kPortControl, PortKind::AtomIn, "control", "Control"));
    ports_.push_back(make_fixed(kPortNotify, PortKind::AtomOut, "notify", "Notify"));

    for (const PortDescription& p : ports_) {
        if (!symbols.insert(p.symbol).second)
            throw std::invalid_argument("port symbol '" + p.symbol + "' is not unique");
    }
}

std::vector<ParameterRecord> PortTable::read_parameters(vx::EffectTessivar& effect) {
    std::vector<ParameterRecord> records;
    const int n = effect.get_number_of_indexed_parameters();
    for (int i = 0; i < n; ++i) {
        ParameterRecord r;
        char name[256] = {};
        effect.get_parameter_name(i, name, sizeof name);
        r.name = name;
        r.unit = effect.get_parameter_unit(i);
        r.min = effect.get_parameter_min(i);
        r.max = effect.get_parameter_max(i);
        r.value = effect.get_parameter(i);
        const auto* info = effect.get_parameter_info(i);
        r.automatable = info ? info->automatable : true;
        records.push_back(std::move(r));
    }
    return records;
}

}  // namespace tsv::lv2
