// How every factory program sounds on the standard inputs: finite, within the clip,
// without a lattice runaway, with echoes, and unlike every other program.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "factory/FactoryPrograms.h"
#include "factory/ProgramListening.h"
#include "platform/bundle/BundleRegistry.h"
#include "tests/support/QuietLatticeTest.h"

namespace tsv::factory {
namespace {

struct Heard {
    std::string name;
    float peak = 0.0f;
    bool finite = true;
    std::uint64_t runaways = 0;
    double echo_energy = 0.0;  // of the click's response from 50 ms to 2 s, re the click's own
    std::unique_ptr<BandSonogram> melody;
};

double energy(const StereoSignal& s, std::size_t from) {
    double sum = 0.0;
    for (std::size_t i = from; i < s.left.size(); ++i) sum += double(s.left[i]) * s.left[i] + double(s.right[i]) * s.right[i];
    return sum;
}

// The click and the melody through one program of the built factory bank.
Heard listen(int slot, const StereoSignal& click, const StereoSignal& melody) {
    Heard h;
    h.name = FactoryPrograms::all()[std::size_t(slot)].name;
    const StereoSignal c = ProgramListening::render(TSV_FACTORY_BANK, slot, {}, click, &h.runaways);
    const StereoSignal m = ProgramListening::render(TSV_FACTORY_BANK, slot, {}, melody, &h.runaways);
    for (const StereoSignal* s : {&c, &m})
        for (const auto* channel : {&s->left, &s->right})
            for (float v : *channel) {
                h.finite = h.finite && std::isfinite(v);
                if (std::isfinite(v)) h.peak = std::max(h.peak, std::fabs(v));
            }
    h.echo_energy = energy(c, ProgramListening::sample_rate / 20) / energy(click, 0);
    h.melody = std::make_unique<BandSonogram>(m.left, m.right, ProgramListening::sample_rate);
    return h;
}

// One test, since the sixteen programs' renders serve both checks.
//
// The distance is the RMS difference of the level-normalised band sonograms of the
// melody's renders (dB). The same program with Mix 0.1 higher, which no one would call
// another sound, lies at most 2.5 dB away from itself (tessivar_listen measures it); the
// closest two factory programs lie 5.1 dB apart. 4 dB keeps a margin on either side.
using FactorySoundTest = tsv::test::QuietLatticeTest;  // the lattice reports order changes

TEST_F(FactorySoundTest, EveryProgramRingsOutCleanlyAndSoundsUnlikeEveryOther) {
    REGISTER_BUNDLE(TSV_RESOURCE_SOURCE_DIR);
    StereoSignal click = ProgramListening::click();
    click.left.resize(2 * ProgramListening::sample_rate);  // two seconds hear the echoes come
    click.right.resize(click.left.size());
    const StereoSignal melody = ProgramListening::melody();
    std::vector<Heard> heard;
    for (int slot = 0; slot < int(FactoryPrograms::all().size()); ++slot) heard.push_back(listen(slot, click, melody));
    ASSERT_EQ(heard.size(), 16u);

    for (const Heard& h : heard) {
        SCOPED_TRACE(h.name);
        EXPECT_TRUE(h.finite);
        EXPECT_LT(h.peak, 2.0f) << "the output reaches the clip";
        EXPECT_EQ(h.runaways, 0u);
        // At least a hundredth of the click's energy comes back after 50 ms, as echoes.
        EXPECT_GT(h.echo_energy, 0.01) << "hardly any echo";
    }
    constexpr double kThreshold = 4.0;
    for (std::size_t i = 0; i < heard.size(); ++i)
        for (std::size_t j = i + 1; j < heard.size(); ++j)
            EXPECT_GT(BandSonogram::distance(*heard[i].melody, *heard[j].melody), kThreshold)
                << heard[i].name << " and " << heard[j].name << " sound alike";
}

}  // namespace
}  // namespace tsv::factory
