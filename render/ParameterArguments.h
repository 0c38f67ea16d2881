#pragma once
// Parsing of parameter assignments given on the command line, as in
//
//   tessivar render in.wav out.wav --set "Delay L=0.5" --set 6=0.4
//
// Each text is NAME=VALUE or INDEX=VALUE:
//   - NAME is a parameter name exactly as the effect's table spells it (case-
//     sensitive, blanks inside the name kept: "Delay L", "Feedback LL"); blanks
//     around the name and the value are ignored. Were two parameters to share a
//     name, the name would select the lower index.
//   - INDEX is a decimal parameter index, 0 to count - 1.
//   - VALUE is a value as the editor shows and takes it (parameters/ValueText.h):
//     "375ms", "0.375 s", "-6dB", "50%", "800 Hz" (Cutoff), "on"/"off", a choice's
//     label ("Follow L"), or a bare number in the parameter's own unit (seconds,
//     dB, gain, 0 ... 1). A value near the range is left for the effect to clamp; a
//     bare number far outside it ("Delay L=375") is refused with a hint at the unit.
// Any other text raises std::runtime_error with a one-line message.
//
// Usage in a command:
//
//   std::vector<std::string> texts;                 // collected from every --set
//   ...
//   tsv::render::ParameterArguments parser(effect);    // an initialised effect
//   for (const auto& a : parser.parse_all(texts)) effect.set_parameter(a.index, a.value);
//
// A front end that does not hold an effect object (one that talks to the plug-in
// component) builds the parser from a parameter count and its own name lookup.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/IEffectBase.h"

namespace tsv::render {

struct ParameterAssignment {
    int index = 0;
    float value = 0.0f;
};

class ParameterArguments {
public:
    // Answers the index of the first parameter of that exact name, or -1.
    using NameLookup = std::function<int(const std::string& name)>;

    // sample_rate: the rate the effect runs at, for corner frequencies (0: not known).
    ParameterArguments(int parameter_count, NameLookup lookup, double sample_rate = 0.0);
    // Looks names up in the effect's table (get_parameter_index_for) and takes its
    // sample rate. The effect must be initialised and must outlive the parser.
    explicit ParameterArguments(vx::IEffectBase<float, int>& effect);

    ParameterAssignment parse(std::string_view text) const;
    // Parses every text in order; the first bad one throws.
    std::vector<ParameterAssignment> parse_all(std::span<const std::string> texts) const;

    int parameter_count() const { return count_; }

private:
    int count_;
    NameLookup lookup_;
    double sample_rate_;
};

}  // namespace tsv::render
