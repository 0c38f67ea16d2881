/*
 * Converts between plain and normalised values by the range and kind in the parameter's record.
 * to_plain() takes its slices from step_count(), while logarithmic() picks the curve for both
 * directions, so that they stay inverse to each other.
 */
#include "vst3/ParameterScale.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "parameters/ParameterEntries.h"

namespace tsv::vst3 {
namespace {

const vx::ParameterEntry* entry(std::uint32_t index) { return vx::parameter_entry(static_cast<int>(index)); }

// The logarithm of max / min is a divisor later, so it must exist and differ from 0.
bool logarithmic(const vx::ParameterEntry& e) { return e.logarithmic && e.min > 0.0f && e.max > e.min; }

}  // namespace

double ParameterScale::to_normalized(std::uint32_t index, double plain) {
    const vx::ParameterEntry* e = entry(index);
    if (!e || !(e->max > e->min)) return 0.0;
    // std::clamp would let a NaN through, so it is replaced by the minimum first.
    const double v = std::clamp(std::isnan(plain) ? double(e->min) : plain, double(e->min), double(e->max));
    if (logarithmic(*e)) return std::log(v / e->min) / std::log(double(e->max) / e->min);
    return (v - e->min) / (double(e->max) - e->min);
}

double ParameterScale::to_plain(std::uint32_t index, double normalized) {
    const vx::ParameterEntry* e = entry(index);
    if (!e) return 0.0;
    const double n = std::clamp(std::isnan(normalized) ? 0.0 : normalized, 0.0, 1.0);
    const std::int32_t steps = step_count(index);
    // Each of the steps + 1 values gets an equal slice: with 3 steps, 0.5 gives floor(2.0) = 2,
    // and 1.0 gives 4, which is held to 3.
    if (steps > 0) return e->min + std::min(std::floor(n * (steps + 1)), double(steps));
    // Equal moves multiply by equal factors: from 0.5 to 8, the middle is 0.5 * 16^0.5 = 2.
    if (logarithmic(*e)) return e->min * std::pow(double(e->max) / e->min, n);
    return e->min + n * (double(e->max) - e->min);
}

std::int32_t ParameterScale::step_count(std::uint32_t index) {
    const vx::ParameterEntry* e = entry(index);
    if (!e) return 0;
    const bool stepped = e->kind == vx::ParameterKind::Toggle || e->kind == vx::ParameterKind::Choice ||
                         e->kind == vx::ParameterKind::Integer || e->enumeration;
    // One less than the number of values: a range of 0 to 3 has 3 steps.
    return stepped ? static_cast<std::int32_t>(std::lround(e->max - e->min)) : 0;
}

bool ParameterScale::hidden(std::uint32_t index) {
    const vx::ParameterEntry* e = entry(index);
    return !e || e->off_host_controls();
}

bool ParameterScale::automatable(std::uint32_t index) { return !hidden(index); }

bool ParameterScale::list(std::uint32_t index) {
    const vx::ParameterEntry* e = entry(index);
    return e && (e->kind == vx::ParameterKind::Choice || e->enumeration);
}

}  // namespace tsv::vst3
