#pragma once
// Power in frequency bands of rendered signals, for tests that judge a sound by its bands: a
// Hann-windowed radix-2 transform of a stretch of samples, band energies and the
// spectral centroid.
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

#include "factory/RadixTwoFft.h"

namespace tsv::test {

class FrequencyBands {
public:
    // The stretch [from, from + count) of `signal` (count a power of two; samples beyond
    // the signal count as silence) at `rate` Hz.
    FrequencyBands(const std::vector<float>& signal, std::size_t from, std::size_t count, double rate)
        : rate_(rate), count_(count), power_(count / 2 + 1, 0.0) {
        std::vector<std::complex<double>> x(count);
        for (std::size_t i = 0; i < count; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / count);
            const std::size_t at = from + i;
            x[i] = at < signal.size() ? w * static_cast<double>(signal[at]) : 0.0;
        }
        factory::fft_in_place(x);
        for (std::size_t k = 0; k < power_.size(); ++k) power_[k] = std::norm(x[k]);
    }

    // Energy of the bins whose frequency lies in [low, high) Hz.
    double energy(double low, double high) const {
        double sum = 0.0;
        for (std::size_t k = 0; k < power_.size(); ++k) {
            const double f = frequency(k);
            if (f >= low && f < high) sum += power_[k];
        }
        return sum;
    }
    double total() const { return energy(0.0, rate_); }

    // The power-weighted mean frequency in Hz of the bins in [low, high).
    double centroid(double low = 0.0, double high = 1e12) const {
        double weighted = 0.0, sum = 0.0;
        for (std::size_t k = 0; k < power_.size(); ++k) {
            const double f = frequency(k);
            if (f < low || f >= high) continue;
            weighted += f * power_[k];
            sum += power_[k];
        }
        return sum > 0.0 ? weighted / sum : 0.0;
    }

    double frequency(std::size_t bin) const { return static_cast<double>(bin) * rate_ / static_cast<double>(count_); }

private:
    double rate_;
    std::size_t count_;
    std::vector<double> power_;
};

}  // namespace tsv::test
