// The editor's filter picture shows the same curve at every sample rate: the effect
// maps the lattice's warp to the rate, and the picture evaluates the lattice as it is
// (coefficients, order, warp) at that rate, in Hz.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "editor/LatticeResponse.h"
#include "engine/EffectTessivar.h"
#include "platform/bundle/BundleRegistry.h"

namespace tsv::editor {
namespace {

using enum vx::ParameterIndex;

// The picture of the left filter right after a program with a bitmap column began.
LatticeResponse picture(unsigned long rate, float warp) {
    auto effect = std::make_unique<vx::EffectTessivar>();
    effect->set_sample_rate(rate);
    effect->init(2);
    vx::EffectTessivar::Program& p = effect->program(1);
    p.values[kFilterOrder] = 20.0f;
    p.values[kWarpL] = warp;
    p.values[kResonanceL] = 0.9f;
    p.values[kStepTime] = 0.0f;
    std::vector<float> in(512, 0.0f), out(512);
    const float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {out.data(), out.data()};
    effect->process_audio(inputs, outputs, 512, 2);
    effect->set_program(1);
    effect->process_audio(inputs, outputs, 64, 2);
    const vx::EffectTessivar::Lattice& l = effect->lattice(0);
    LatticeResponse response(120, 50.0, 12000.0);
    response.compute(double(rate), l.coefficients, l.order, l.warp);
    return response;
}

TEST(FilterPictureRate, TheSameCurveAtEveryRate) {
    REGISTER_BUNDLE(std::string(TSV_SOURCE_DIR) + "/resources");
    for (float warp : {0.0f, 0.5f, 0.7f, 0.9f}) {
        const LatticeResponse reference_picture = picture(44100, warp);
        const std::vector<double>& reference = reference_picture.magnitudesDb();
        const double range = *std::max_element(reference.begin(), reference.end()) -
                             *std::min_element(reference.begin(), reference.end());
        EXPECT_GT(range, 6.0) << "a flat filter would show nothing";
        for (unsigned long rate : {48000ul, 96000ul, 192000ul}) {
            const LatticeResponse picture_at_rate = picture(rate, warp);
            const std::vector<double>& at_rate = picture_at_rate.magnitudesDb();
            ASSERT_EQ(at_rate.size(), reference.size());
            double worst_low = 0.0, worst = 0.0;
            for (std::size_t i = 0; i < reference.size(); ++i) {
                const double d = std::fabs(at_rate[i] - reference[i]);
                if (reference_picture.frequencies()[i] <= 3000.0) worst_low = std::max(worst_low, d);
                worst = std::max(worst, d);
            }
            SCOPED_TRACE(testing::Message() << "warp " << warp << " at " << rate << " Hz");
            // The warp keeps the axis's slope at 0 Hz: close below a few kHz at every rate.
            // Higher up the extra band of a higher rate takes the top of the warped axis;
            // with little warp (an axis nearly linear in Hz) that shows most.
            EXPECT_LT(worst_low, 1.5);
            if (warp >= 0.5f || rate == 48000ul) {
                EXPECT_LT(worst, 3.5);
            }
        }
    }
}

}  // namespace
}  // namespace tsv::editor
