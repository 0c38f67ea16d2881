/*
 * Evaluates the filter directly at each frequency: at() gives the complex response, magnitudeDb()
 * turns it into dB, and compute() fills a logarithmic grid that peakDb() and floorDb() then
 * search. The grid is kept between calls and rebuilt when the sample rate changes.
 */
#include "editor/LatticeResponse.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tsv::editor {

// At least two points are kept, since the grid's step divides by points_ - 1.
LatticeResponse::LatticeResponse(int points, double lowest, double highest)
    : points_(std::max(points, 2)), lowest_(lowest), requestedHighest_(highest), highest_(highest) {}

std::complex<double> LatticeResponse::at(double frequency, double sampleRate, const float* coefficients, int order,
                                         double warp) {
    if (coefficients == nullptr || order <= 0 || !(sampleRate > 0.0)) return {1.0, 0.0};
    const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
    const std::complex<double> delay = std::polar(1.0, -w);   // z^-1 on the unit circle
    // On the unit circle this has magnitude 1 for a warp between -1 and 1, so it changes only the
    // phase; with warp 0 it is the plain delay.
    const std::complex<double> d = (delay - warp) / (1.0 - warp * delay);
    // Forward and backward terms of the lattice, stage by stage; the stored values are
    // the negated reflection coefficients.
    std::complex<double> f = 1.0;
    std::complex<double> b = 1.0;
    for (int m = 0; m < order; ++m) {
        const double kappa = -static_cast<double>(coefficients[m]);
        const std::complex<double> db = d * b;
        const std::complex<double> nextF = f + kappa * db;
        // Needs the old f, hence nextF. With warp 0 and the single coefficient 0.5, f at 0 Hz
        // becomes 1 - 0.5 = 0.5, so the response is 2, about 6 dB.
        b = kappa * f + db;
        f = nextF;
    }
    return 1.0 / f;
}

double LatticeResponse::magnitudeDb(double frequency, double sampleRate, const float* coefficients, int order,
                                    double warp) {
    const double m = std::abs(at(frequency, sampleRate, coefficients, order, warp));
    // A pole on the unit circle: shown as very loud rather than infinite.
    return m > 0.0 && std::isfinite(m) ? 20.0 * std::log10(m) : 400.0;
}

void LatticeResponse::compute(double sampleRate, const float* coefficients, int order, double warp) {
    if (sampleRate != sampleRate_ || frequencies_.empty()) {
        sampleRate_ = sampleRate;
        // At 32 kHz a requested top of 20000 Hz becomes 15680 Hz.
        highest_ = sampleRate > 0.0 ? std::min(requestedHighest_, 0.49 * sampleRate) : requestedHighest_;
        frequencies_.resize(static_cast<std::size_t>(points_));
        const double ratio = std::log(highest_ / lowest_);
        for (int i = 0; i < points_; ++i)
            frequencies_[static_cast<std::size_t>(i)] = lowest_ * std::exp(ratio * i / (points_ - 1));
    }
    magnitudes_.resize(frequencies_.size());
    for (std::size_t i = 0; i < frequencies_.size(); ++i)
        magnitudes_[i] = magnitudeDb(frequencies_[i], sampleRate, coefficients, order, warp);
}

double LatticeResponse::peakDb() const {
    // Before the first compute() there is nothing to search, and dereferencing the end iterator
    // would be undefined.
    return magnitudes_.empty() ? 0.0 : *std::max_element(magnitudes_.begin(), magnitudes_.end());
}

double LatticeResponse::floorDb() const {
    return magnitudes_.empty() ? 0.0 : *std::min_element(magnitudes_.begin(), magnitudes_.end());
}

}  // namespace tsv::editor
