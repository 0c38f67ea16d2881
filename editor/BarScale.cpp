/*
 * Converts between a value and its place on a bar through one of four curves, position() and
 * value() being each other's inverse within the range. forParameter() picks the curve from the
 * parameter's entry.
 */
#include "editor/BarScale.h"

#include <algorithm>
#include <cmath>

#include "parameters/ParameterEntries.h"

namespace tsv::editor {

BarScale BarScale::forParameter(int index) {
    const vx::ParameterEntry* e = vx::parameter_entry(index);
    if (e == nullptr) return BarScale{};
    // The order of the tests decides: a time entry gets the time curve even if it is also marked
    // logarithmic.
    if (e->display == vx::ValueDisplay::Time) return BarScale{Curve::Time};
    if (e->unit == vx::kUnitFader) return BarScale{Curve::Fader};
    if (e->logarithmic) return BarScale{Curve::Logarithmic};
    return BarScale{};
}

double BarScale::position(double value, double min, double max) const {
    const double range = max - min;
    if (!(range > 0.0)) return 0.0;
    const double f = std::clamp((value - min) / range, 0.0, 1.0);
    switch (curve_) {
    // With a range of 0 to 4 s, 375 ms gives log1p(18.75) / log1p(200), about 0.56.
    case Curve::Time: return std::log1p(f * range / kTimeKnee) / std::log1p(range / kTimeKnee);
    case Curve::Fader: return std::cbrt(f);
    case Curve::Logarithmic:
        // The logarithm needs a low end above 0; otherwise the linear f is returned. From 1 to
        // 100, the value 10 lies at 0.5.
        if (min > 0.0) return std::log(std::clamp(value, min, max) / min) / std::log(max / min);
        break;
    case Curve::Linear: break;
    }
    return f;
}

double BarScale::value(double position, double min, double max) const {
    const double range = max - min;
    const double t = std::clamp(position, 0.0, 1.0);
    if (!(range > 0.0)) return min;
    double v = min + t * range;
    switch (curve_) {
    case Curve::Time: v = min + kTimeKnee * std::expm1(t * std::log1p(range / kTimeKnee)); break;
    case Curve::Fader: v = min + range * t * t * t; break;
    case Curve::Logarithmic:
        if (min > 0.0) v = min * std::pow(max / min, t);
        break;
    case Curve::Linear: break;
    }
    // The ends are the range's own values, not what the arithmetic rounds to.
    if (t <= 0.0) return min;
    if (t >= 1.0) return max;
    return std::clamp(v, min, max);
}

}  // namespace tsv::editor
