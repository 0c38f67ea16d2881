// The factory programs at the level of ordinary material: none peaks above -0.5 dBFS
// on plucks, a voice or a click train at -3 dBFS, with its bitmaps or with its values
// alone (a host that applies a preset's values but not its state leaves the instance's
// bitmaps, #0 and #0 in a fresh one); and "Tempo Echo" keeps its promise of
// dotted-eighth and quarter echoes at every tempo.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "factory/FactoryPrograms.h"
#include "factory/ProgramListening.h"
#include "platform/bundle/BundleRegistry.h"
#include "tests/support/QuietLatticeTest.h"

namespace tsv::factory {
namespace {

using FactoryLoudnessTest = tsv::test::QuietLatticeTest;   // the lattice reports order changes

TEST_F(FactoryLoudnessTest, NoProgramPeaksAboveMinusHalfADecibelFullScale) {
    REGISTER_BUNDLE(TSV_RESOURCE_SOURCE_DIR);
    const float limit = std::pow(10.0f, -0.5f / 20.0f);
    const struct {
        const char* name;
        StereoSignal signal;
    } inputs[] = {{"plucks", ProgramListening::plucks()},
                  {"voice", ProgramListening::voice()},
                  {"click train", ProgramListening::click_train()}};
    for (const auto& in : inputs) ASSERT_NEAR(ProgramListening::peak(in.signal), ProgramListening::test_peak, 1e-6f);
    for (int slot = 0; slot < int(FactoryPrograms::all().size()); ++slot) {
        for (bool values_alone : {false, true}) {
            for (const auto& in : inputs) {
                render::EffectSetup setup;
                setup.bank_path = TSV_FACTORY_BANK;
                setup.program = slot;
                if (values_alone) setup.bitmap_left = setup.bitmap_right = "#0";
                const float peak = ProgramListening::peak(ProgramListening::render(setup, in.signal));
                EXPECT_LE(peak, limit) << FactoryPrograms::all()[std::size_t(slot)].name << " on " << in.name
                                       << (values_alone ? " with its values alone" : "") << ": "
                                       << 20.0 * std::log10(peak) << " dBFS";
            }
        }
    }
}

// An impulse through "Tempo Echo" at 90, 120 and 140 BPM: the left's first echo comes a
// dotted eighth later, the right's a quarter, each within a sample.
TEST_F(FactoryLoudnessTest, TempoEchoPlaysDottedEighthsAndQuartersAtEveryTempo) {
    REGISTER_BUNDLE(TSV_RESOURCE_SOURCE_DIR);
    int slot = -1;
    for (int i = 0; i < int(FactoryPrograms::all().size()); ++i)
        if (FactoryPrograms::all()[std::size_t(i)].name == "Tempo Echo") slot = i;
    ASSERT_GE(slot, 0);
    const double rate = ProgramListening::sample_rate;
    for (double bpm : {90.0, 120.0, 140.0}) {
        render::EffectSetup setup;
        setup.bank_path = TSV_FACTORY_BANK;
        setup.program = slot;
        setup.tempo = bpm;
        StereoSignal in{std::vector<float>(std::size_t(rate), 0.0f), std::vector<float>(std::size_t(rate), 0.0f)};
        in.left[0] = in.right[0] = 0.5f;
        const StereoSignal out = ProgramListening::render(setup, in);
        const double expected[2] = {0.75 * 60.0 / bpm * rate, 60.0 / bpm * rate};
        const std::vector<float>* channels[2] = {&out.left, &out.right};
        for (int c = 0; c < 2; ++c) {
            const std::vector<float>& x = *channels[c];
            // The first sample of the echo above a small level, then its loudest sample
            // (a fractional delay spreads it over a few).
            std::size_t at = 64;
            while (at < x.size() && std::fabs(x[at]) < 1e-3f) ++at;
            ASSERT_LT(at, x.size()) << bpm << " BPM: no echo";
            std::size_t loudest = at;
            for (std::size_t i = at; i < at + 6 && i < x.size(); ++i)
                if (std::fabs(x[i]) > std::fabs(x[loudest])) loudest = i;
            EXPECT_NEAR(double(loudest), expected[c], 1.0) << (c ? "right" : "left") << " at " << bpm << " BPM";
        }
    }
}

}  // namespace
}  // namespace tsv::factory
