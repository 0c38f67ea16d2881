#pragma once
// The coefficients of the dynamics unit's recursive lowpass (os2Distort's Filter<5>),
// in one place for the unit and for the editor's analysis of the loop. The filter runs
// two calls per sample and its taps at odd distances read states that are never
// written, so of these only the entries 0, 2 and 4 act.
namespace usp {

inline constexpr double kOs2DistortNumerator[5] = {
    0.11492346322469, 0.45969385289874, 0.68954077934812, 0.45969385289874, 0.11492346322469,
};
inline constexpr double kOs2DistortDenominator[5] = {
    1.0, 0.18370887947459, 0.65875675400081, -0.05048033194436, 0.05740547636112,
};

}  // namespace usp
