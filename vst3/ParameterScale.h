#pragma once
// How the effect's parameters appear to a VST3 host, from the parameter records
// (parameters/ParameterEntries.h): the normalised value of a plain one and back, the
// step count (toggles, choices, whole numbers), and the flags. Ratio, the one range
// shown on a logarithmic scale, is normalised logarithmically; the rest linearly.
#include <cstdint>

namespace tsv::vst3 {

class ParameterScale {
public:
    // index 0 ... 54; outside, 0 and the like.
    static double to_normalized(std::uint32_t index, double plain);
    static double to_plain(std::uint32_t index, double normalized);
    // 0 for a continuous range.
    static std::int32_t step_count(std::uint32_t index);
    // What the records keep off hosts' controls (ParameterEntry::off_host_controls, as the
    // LV2 plug-in's ports are marked) is hidden and not automatable; choices are lists.
    static bool hidden(std::uint32_t index);
    static bool automatable(std::uint32_t index);
    static bool list(std::uint32_t index);
};

}  // namespace tsv::vst3
