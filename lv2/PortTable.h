#pragma once
// The plug-in's ports as the Turtle description presents them, derived from the
// parameter records (parameters/ParameterEntries.h) that the engine's table is built
// from, so that names, ranges, defaults and units cannot drift from the engine.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tsv::lv2 {

// One parameter of the effect as the port list reads it.
struct ParameterRecord {
    std::string name;
    int unit = 0;          // the host unit code (vx::ParameterUnit)
    float min = 0.0f;
    float max = 1.0f;
    float value = 0.0f;    // the value of a new program slot: the port's default
    bool automatable = true;
    bool inert = false;    // stored and kept, but no processing reads it
    // What the parameter means (parameters/ParameterEntries.h).
    std::string comment;
    std::vector<std::pair<float, std::string>> points;  // labelled values
    bool enumeration = false;
    bool logarithmic = false;
    std::string unit_symbol;  // "s", "dB", "coef", "ratio" or empty
};

enum class PortKind { ControlIn, ControlOut, AudioIn, AudioOut, AtomIn, AtomOut };

struct PortDescription {
    std::uint32_t index = 0;
    PortKind kind = PortKind::ControlIn;
    std::string symbol;
    std::string name;
    float min = 0.0f;
    float max = 1.0f;
    float default_value = 0.0f;
    bool integer = false;
    bool toggled = false;
    bool hidden = false;          // pprops:notOnGUI: fillers, and the ports the engine moves
    bool enumeration = false;     // lv2:enumeration: only the scale points are meaningful
    bool logarithmic = false;     // pprops:logarithmic
    std::string unit;             // "units:s", "units:db", "units:coef", "tsv:ratio" or empty
    std::string comment;
    std::vector<std::pair<float, std::string>> scale_points;
    std::string group;            // audio ports: "tsv:mainIn" / "tsv:mainOut"
    std::string designation;      // audio ports: "pg:left" / "pg:right"
};

// A port group of the plug-in.
struct PortGroup {
    std::string uri;      // as a CURIE, "tsv:mainIn"
    std::string symbol;   // shares the namespace of the port symbols
    std::string label;
    bool input = true;
};

class PortTable {
public:
    // Builds the port list; throws std::invalid_argument when the records do not
    // give exactly the expected parameter count or the symbols (of ports and
    // groups) are not unique.
    explicit PortTable(std::vector<ParameterRecord> parameters);

    // The parameter records, in index order.
    static std::vector<ParameterRecord> read_parameters();

    const std::vector<PortDescription>& ports() const { return ports_; }
    // The stereo main input and output groups of the audio ports.
    const std::vector<PortGroup>& groups() const { return groups_; }
    const std::vector<ParameterRecord>& parameters() const { return parameters_; }

    // "Pre Delay L" -> "pre_delay_l"; fillers become "unknwn_<index>".
    static std::string symbol_for(const std::string& name, std::uint32_t index);

private:
    std::vector<ParameterRecord> parameters_;
    std::vector<PortDescription> ports_;
    std::vector<PortGroup> groups_;
};

}  // namespace tsv::lv2
