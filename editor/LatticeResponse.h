#pragma once
// The magnitude response of a warped all-pole lattice filter, evaluated from its
// coefficients as the filter holds them (each the negated reflection coefficient with
// the resonance applied), its order and its warp.
//
// The filter is 1 / A(D(z)): A is the polynomial of the reflection coefficients
// (step-up recursion) and D(z) = (z^-1 - warp) / (1 - warp z^-1) the first-order
// allpass that takes the place of each unit delay. On the unit circle the recursion
// runs on the lattice's forward and backward terms with D(e^jw) in place of z^-1, in
// double precision, so nothing is truncated or sampled: the values are the filter's
// exact response.
#include <complex>
#include <vector>

namespace tsv::editor {

class LatticeResponse {
public:
    // `points` frequencies spaced evenly on a logarithmic axis from `lowest` to
    // `highest` Hz (the top is lowered to just below half the sample rate).
    explicit LatticeResponse(int points = 200, double lowest = 20.0, double highest = 20000.0);

    // Evaluates the response at every frequency. A negative or empty order gives a flat
    // response (0 dB); the order is capped at the coefficients given.
    void compute(double sampleRate, const float* coefficients, int order, double warp);

    const std::vector<double>& frequencies() const { return frequencies_; }
    const std::vector<double>& magnitudesDb() const { return magnitudes_; }
    double lowest() const { return lowest_; }
    double highest() const { return highest_; }
    // The largest and smallest magnitude of the last compute, in dB.
    double peakDb() const;
    double floorDb() const;

    // The complex response at one frequency (Hz).
    static std::complex<double> at(double frequency, double sampleRate, const float* coefficients, int order,
                                   double warp);
    static double magnitudeDb(double frequency, double sampleRate, const float* coefficients, int order, double warp);

private:
    int points_;
    double lowest_;
    double requestedHighest_;
    double highest_;
    double sampleRate_ = 0.0;
    std::vector<double> frequencies_;
    std::vector<double> magnitudes_;
};

}  // namespace tsv::editor
