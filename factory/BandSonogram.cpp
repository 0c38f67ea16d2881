/*
 * Measures a stereo signal once, in the constructor, into a table of band levels that later
 * queries only read. The constructor itself calls band_edge, so the layout must be stored before
 * the bins are chosen. The comparing methods take the peak of the whole sonogram before they floor
 * a level against it, which makes loudness drop out.
 */
#include "factory/BandSonogram.h"

#include "factory/RadixTwoFft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <stdexcept>

namespace tsv::factory {
namespace {

// Level relative to the peak, held at -range or above: with peak -10 and range 60, -90 is raised
// to -70 and answers -60.
float floored(float db, float peak, double range) { return float(std::max<double>(db, peak - range)) - peak; }

}  // namespace

BandSonogram::BandSonogram(const std::vector<float>& left, const std::vector<float>& right, double sample_rate,
                                 Layout layout)
    : layout_(layout), sample_rate_(sample_rate) {
    const int n = layout_.frame;
    // The radix-two transform needs the power of two, and a hop of 0 would never end the frame
    // loop.
    if (n < 16 || (n & (n - 1)) != 0 || layout_.hop < 1 || layout_.bands < 1)
        throw std::invalid_argument("BandSonogram: frame must be a power of two, hop and bands positive");
    const std::size_t length = std::min(left.size(), right.size());
    std::vector<double> window(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) window[std::size_t(i)] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / n);
    // Which FFT bins each band sums.
    std::vector<std::pair<int, int>> bins(std::size_t(layout_.bands));
    for (int b = 0; b < layout_.bands; ++b) {
        // Rounding both edges up lets neighbouring bands meet without sharing a bin: at 44100 Hz
        // with the default layout, 60 to 75.7 Hz gives 5.57 and 7.03, hence bins 6 and 7. A band
        // too narrow to hold a bin still gets one. The clamp leaves out bin 0 and puts a band
        // above the Nyquist frequency on bin n / 2.
        const int lo = int(std::ceil(band_edge(b) * n / sample_rate));
        const int hi = int(std::ceil(band_edge(b + 1) * n / sample_rate));
        bins[std::size_t(b)] = {std::clamp(lo, 1, n / 2), std::clamp(std::max(hi, lo + 1), 1, n / 2 + 1)};
    }
    std::vector<std::complex<double>> x(static_cast<std::size_t>(n));
    for (std::size_t start = 0; start + std::size_t(n) <= length; start += std::size_t(layout_.hop)) {
        for (int i = 0; i < n; ++i) {
            const std::size_t at = start + std::size_t(i);
            x[std::size_t(i)] = {(double(left[at]) + double(right[at])) * window[std::size_t(i)], 0.0};
        }
        fft_in_place(x);
        std::vector<float> row(std::size_t(layout_.bands));
        for (int b = 0; b < layout_.bands; ++b) {
            double power = 0.0;
            for (int k = bins[std::size_t(b)].first; k < bins[std::size_t(b)].second; ++k) power += std::norm(x[std::size_t(k)]);
            // 1e-20 is -200 dB, so the floor joins the scale without a step.
            row[std::size_t(b)] = power > 1e-20 ? float(10.0 * std::log10(power)) : -200.0f;
        }
        db_.push_back(std::move(row));
    }
}

double BandSonogram::time_of(int f) const {
    return (double(f) * layout_.hop + layout_.frame / 2.0) / sample_rate_;
}

double BandSonogram::band_edge(int b) const {
    return layout_.low_hz * std::pow(layout_.high_hz / layout_.low_hz, double(b) / layout_.bands);
}

float BandSonogram::peak_db() const {
    float peak = -200.0f;
    for (const auto& row : db_)
        for (float v : row) peak = std::max(peak, v);
    return peak;
}

double BandSonogram::distance(const BandSonogram& a, const BandSonogram& b, double range_db) {
    const int frames = std::min(a.frames(), b.frames());
    // Sonograms that cannot be compared answer 0 as well.
    if (frames == 0 || a.bands() != b.bands()) return 0.0;
    const float pa = a.peak_db();
    const float pb = b.peak_db();
    double sum = 0.0;
    for (int f = 0; f < frames; ++f)
        for (int k = 0; k < a.bands(); ++k) {
            const double d = floored(a.db(f, k), pa, range_db) - floored(b.db(f, k), pb, range_db);
            sum += d * d;
        }
    return std::sqrt(sum / (double(frames) * a.bands()));
}

double BandSonogram::movement(double from_seconds, double range_db) const {
    const float peak = peak_db();
    double total = 0.0;
    int pairs = 0;
    for (int f = 1; f < frames(); ++f) {
        // A pair counts only if its earlier frame is already at or past the start.
        if (time_of(f - 1) < from_seconds) continue;
        double sum = 0.0;
        for (int k = 0; k < bands(); ++k) {
            const double d = floored(db(f, k), peak, range_db) - floored(db(f - 1, k), peak, range_db);
            sum += d * d;
        }
        total += std::sqrt(sum / bands());
        ++pairs;
    }
    return pairs ? total / pairs : 0.0;
}

double BandSonogram::spread(double from_seconds, double range_db) const {
    const float peak = peak_db();
    double total = 0.0;
    for (int k = 0; k < bands(); ++k) {
        double sum = 0.0, square = 0.0;
        int n = 0;
        for (int f = 0; f < frames(); ++f) {
            if (time_of(f) < from_seconds) continue;
            const double v = floored(db(f, k), peak, range_db);
            sum += v;
            square += v * v;
            ++n;
        }
        // Variance as mean square less squared mean: levels -10 and -20 give 250 - 225 = 25.
        // Rounding can push it just below 0, hence the max.
        if (n > 1) total += std::max(0.0, square / n - (sum / n) * (sum / n));
    }
    return std::sqrt(total / bands());
}

}  // namespace tsv::factory
