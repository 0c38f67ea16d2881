#pragma once
// The sample rates the effect runs at, for every front end: the plug-in refuses to be
// instantiated outside them and the command-line tool refuses such input files. Four
// seconds of delay line per channel at the top rate are about 12 MB each; a rate read
// from a damaged header (tens of MHz) would need gigabytes.
namespace vx {

struct SampleRateRange {
    static constexpr double lowest = 8000.0;
    static constexpr double highest = 768000.0;

    // False for NaN too.
    static constexpr bool contains(double rate) { return rate >= lowest && rate <= highest; }
};

}  // namespace vx
