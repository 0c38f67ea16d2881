// Every factory program sounds the same whatever block length the host renders in:
// lv2apply's single frames, ffmpeg's 1024, Audacity's 4096, a session buffer of 441, or a
// host that splits its 512-frame cycle into 500 + 12.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "factory/FactoryPrograms.h"
#include "factory/ProgramListening.h"
#include "platform/bundle/BundleRegistry.h"
#include "render/DemoSignal.h"
#include "render/EngineRenderer.h"
#include "tests/support/QuietLatticeTest.h"

namespace tsv::factory {
namespace {

// The demo melody's first two seconds, with a click on top that the echoes repeat.
StereoSignal input() {
    const render::DemoSignal demo;
    const std::size_t frames = 2 * 44100;
    StereoSignal s{std::vector<float>(demo.left().begin(), demo.left().begin() + frames),
                   std::vector<float>(demo.right().begin(), demo.right().begin() + frames)};
    for (int i = 0; i < 64; ++i) s.left[std::size_t(i)] += 0.5f * std::sin(0.3f * float(i));
    return s;
}

StereoSignal render(int slot, const StereoSignal& in, const std::vector<int>& calls) {
    render::EffectSetup setup;
    setup.max_block = 4096;
    setup.bank_path = TSV_FACTORY_BANK;
    setup.program = slot;
    render::EngineRenderer renderer(setup);
    StereoSignal out{std::vector<float>(in.left.size()), std::vector<float>(in.left.size())};
    std::size_t next = 0;
    for (std::size_t at = 0; at < in.left.size();) {
        const int n = int(std::min<std::size_t>(std::size_t(calls[next++ % calls.size()]), in.left.size() - at));
        const float* i[2] = {in.left.data() + at, in.right.data() + at};
        float* o[2] = {out.left.data() + at, out.right.data() + at};
        renderer.render(i, o, n);
        at += std::size_t(n);
    }
    return out;
}

using HostBlockTest = tsv::test::QuietLatticeTest;  // the lattice reports order changes

TEST_F(HostBlockTest, EveryProgramRendersTheSameAtEveryBlockLength) {
    REGISTER_BUNDLE(TSV_RESOURCE_SOURCE_DIR);
    const StereoSignal in = input();
    const std::vector<std::vector<int>> hosts = {{1}, {3}, {7}, {64}, {100}, {441}, {1023}, {4096}, {500, 12}};
    for (int slot = 0; slot < int(FactoryPrograms::all().size()); ++slot) {
        const StereoSignal reference = render(slot, in, {512});
        for (const std::vector<int>& calls : hosts) {
            SCOPED_TRACE(testing::Message() << FactoryPrograms::all()[std::size_t(slot)].name << ", calls of "
                                            << calls[0] << (calls.size() > 1 ? " + 12" : ""));
            const StereoSignal out = render(slot, in, calls);
            float worst = 0.0f;
            for (std::size_t i = 0; i < in.left.size(); ++i) {
                worst = std::max({worst, std::fabs(out.left[i] - reference.left[i]),
                                  std::fabs(out.right[i] - reference.right[i])});
            }
            // Control blocks, ramps and the step clock follow the signal: every bit is the same.
            EXPECT_EQ(worst, 0.0f);
        }
    }
}

}  // namespace
}  // namespace tsv::factory
