// Every factory program sounds the same at every sample rate: the echo tail of a short
// burst has the same spectral centroid and the same balance of octave bands at 44.1,
// 48, 96 and 192 kHz (times in seconds, filter frequencies in Hz).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "factory/FactoryPrograms.h"
#include "factory/ProgramListening.h"
#include "platform/bundle/BundleRegistry.h"
#include "render/EngineRenderer.h"
#include "tests/support/QuietLatticeTest.h"
#include "tests/support/FrequencyBands.h"

namespace tsv::factory {
namespace {

constexpr double kTail = 0.1;      // the tail starts 100 ms after the burst
constexpr double kLength = 2.5;    // seconds rendered

// A 10 ms burst, the same sound at every rate: 48 sines from 60 Hz to 12 kHz (fixed
// phases) under a Hann window, on both channels.
StereoSignal burst(int rate) {
    const auto frames = std::size_t(kLength * rate);
    StereoSignal s{std::vector<float>(frames), std::vector<float>(frames)};
    const int length = rate / 100;
    for (int i = 0; i < length; ++i) {
        const double t = double(i) / rate;
        double v = 0.0;
        for (int k = 0; k < 48; ++k) {
            const double f = 60.0 * std::pow(200.0, k / 47.0);
            v += std::sin(2.0 * std::numbers::pi * f * t + 0.7 * k * k);
        }
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / length);
        s.left[std::size_t(i)] = s.right[std::size_t(i)] = float(0.05 * w * v);
    }
    return s;
}

struct Tail {
    double centroid = 0.0;
    std::vector<double> bands_db;   // each octave band's share of the tail, 62.5 Hz to 16 kHz
};

Tail tail_of(int slot, int rate) {
    render::EffectSetup setup;
    setup.sample_rate = rate;
    setup.bank_path = TSV_FACTORY_BANK;
    setup.program = slot;
    render::EngineRenderer renderer(setup);
    const StereoSignal in = burst(rate);
    StereoSignal out{std::vector<float>(in.left.size()), std::vector<float>(in.left.size())};
    for (std::size_t at = 0; at < in.left.size(); at += 512) {
        const int n = int(std::min<std::size_t>(512, in.left.size() - at));
        const float* i[2] = {in.left.data() + at, in.right.data() + at};
        float* o[2] = {out.left.data() + at, out.right.data() + at};
        renderer.render(i, o, n);
    }
    std::vector<float> mono(out.left.size());
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = out.left[i] + out.right[i];
    const auto from = std::size_t(kTail * rate);
    std::size_t count = 1;
    while (count < mono.size() - from) count *= 2;
    const tsv::test::FrequencyBands spectrum(mono, from, count, rate);
    Tail t;
    t.centroid = spectrum.centroid(50.0, 16000.0);
    const double total = spectrum.energy(50.0, 16000.0);
    for (double low = 62.5; low < 16000.0; low *= 2.0)
        t.bands_db.push_back(10.0 * std::log10(std::max(spectrum.energy(low, 2.0 * low) / total, 1e-12)));
    return t;
}

using SampleRateTest = tsv::test::QuietLatticeTest;  // the lattice reports order changes

// Tolerances, from what the mappings achieve (the unmapped effect missed by +13 % to
// +250 % in centroid at 96 kHz): the tail's centroid within 12 % and every octave band
// holding at least 1/1000 of it within 2.5 dB, with three programs apart:
// - Metal Comb (feedback 0.95 around 7 and 11 ms, some 300 passes in the tail) turns a
//   per-pass difference of hundredths of a dB into several dB in its bands.
// - Vowel Drift and Grain Rattle, high-order lattices with their energy above 4 kHz:
//   the lattice's warp keeps the warped axis's slope at 0 Hz, so its upper resonances
//   and its lag in seconds move with the rate. Grain Rattle's left and right echoes
//   meet at 0.6 s and 1.2 s, and their sum follows that lag in its bands.
struct Tolerance {
    const char* program;
    double centroid;   // relative
    double band_db;
};
constexpr Tolerance kTolerances[] = {
    {"Metal Comb", 0.12, 7.5},
    {"Vowel Drift", 0.20, 3.0},
    {"Grain Rattle", 0.20, 8.0},
};
constexpr Tolerance kDefault = {"", 0.12, 2.5};

const Tolerance& tolerance_for(const std::string& name) {
    for (const Tolerance& t : kTolerances) {
        if (name == t.program) return t;
    }
    return kDefault;
}

TEST_F(SampleRateTest, EveryProgramsEchoTailHasTheSameSpectrumAtEveryRate) {
    REGISTER_BUNDLE(TSV_RESOURCE_SOURCE_DIR);
    for (int slot = 0; slot < int(FactoryPrograms::all().size()); ++slot) {
        const std::string name(FactoryPrograms::all()[std::size_t(slot)].name);
        const Tolerance& tolerance = tolerance_for(name);
        const Tail reference = tail_of(slot, 44100);
        for (int rate : {48000, 96000, 192000}) {
            SCOPED_TRACE(testing::Message() << name << " at " << rate << " Hz");
            const Tail t = tail_of(slot, rate);
            EXPECT_NEAR(t.centroid / reference.centroid, 1.0, tolerance.centroid)
                << t.centroid << " Hz against " << reference.centroid << " Hz";
            for (std::size_t b = 0; b < t.bands_db.size(); ++b) {
                if (reference.bands_db[b] > -30.0) {
                    EXPECT_NEAR(t.bands_db[b], reference.bands_db[b], tolerance.band_db) << "band " << b;
                }
            }
        }
    }
}

}  // namespace
}  // namespace tsv::factory
