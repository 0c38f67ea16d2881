// The loop-gain readout's arithmetic against the real loop: the dynamics unit's
// response against the dsp unit, the computed peak against the measured response of
// one pass round the engine's loop, and the warning against what the loop does.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

#include "dsp/Os2DistortRateFit.h"
#include "dsp/os2Distort.h"
#include "editor/LoopGain.h"
#include "engine/EffectTessivar.h"
#include "parameters/ParameterEntries.h"
#include "platform/bundle/BundleRegistry.h"

namespace tsv::editor {
namespace {

using enum vx::ParameterIndex;
constexpr double kRate = 44100.0;

std::complex<double> spectrum(const std::vector<float>& x, std::size_t from, std::size_t length, double frequency,
                              double rate = kRate) {
    const double w = 2.0 * std::numbers::pi * frequency / rate;
    std::complex<double> sum = 0.0;
    for (std::size_t n = 0; n < length; ++n) sum += static_cast<double>(x[from + n]) * std::polar(1.0, -w * double(n));
    return sum;
}

// At every rate with the filter and input delay the engine gives the units there.
TEST(LoopGain, DynamicsResponseIsTheDspUnitsBelowItsThreshold) {
    for (double rate : {44100.0, 48000.0, 96000.0, 192000.0}) {
        os2Distort unit;   // threshold 0 dB, no saturation: the linear path alone
        unit.setFilterCoefficients(usp::Os2DistortRateFit::at(rate));
        std::vector<float> h(256);
        for (std::size_t n = 0; n < h.size(); ++n) h[n] = unit.Process(n == 0 ? 0.5f : 0.0f) / 0.5f;
        for (double f : {20.0, 200.0, 1000.0, 5000.0, 12000.0, 20000.0}) {
            const std::complex<double> measured = spectrum(h, 0, h.size(), f, rate);
            const std::complex<double> computed = LoopGain::dynamicsAt(f, rate);
            EXPECT_NEAR(std::abs(computed - measured), 0.0, 1e-5 * std::abs(measured) + 1e-7)
                << f << " Hz at " << rate << " Hz";
        }
    }
}

// An engine with bitmap #2 on both channels, the lattices stepped to a column and then
// held (Filter Src Hold), their glides settled; everything else as `set` puts it.
struct HeldLoop {
    std::unique_ptr<vx::EffectTessivar> effect = std::make_unique<vx::EffectTessivar>();
    double rate;

    HeldLoop(float resonance, float step_time, double sample_rate = kRate) : rate(sample_rate) {
        REGISTER_BUNDLE(TSV_SOURCE_DIR "/resources");
        effect->set_sample_rate(static_cast<unsigned long>(sample_rate));
        effect->init(2);
        effect->set_bitmap_path("#2", 0);
        effect->set_bitmap_path("#2", 1);
        effect->set_parameter(kResonanceL, resonance);
        effect->set_parameter(kResonanceR, resonance);
        effect->set_parameter(kStepTime, step_time);
        effect->set_parameter(kMix, 1.0f);
    }
    std::vector<float> run(std::vector<float> left) {
        std::vector<float> right(left.size(), 0.0f), out_l(left.size()), out_r(left.size());
        for (std::size_t at = 0; at < left.size(); at += 512) {
            const int n = static_cast<int>(std::min<std::size_t>(512, left.size() - at));
            const float* in[2] = {left.data() + at, right.data() + at};
            float* out[2] = {out_l.data() + at, out_r.data() + at};
            effect->process_audio(in, out, n, 2);
        }
        return out_l;
    }
    void hold() {
        run(std::vector<float>(static_cast<std::size_t>(0.2 * rate), 0.0f));   // a few steps
        effect->set_parameter(kFilterSrcL, 1.0f);
        effect->set_parameter(kFilterSrcR, 1.0f);
        run(std::vector<float>(static_cast<std::size_t>(3 * rate), 0.0f));   // the glides settle
    }
    // The loop as the editor would see it from tsv:filterState and the parameters.
    LoopGain::Loop loop() const {
        LoopGain::Loop l;
        l.sample_rate = rate;
        LoopGain::Channel* channels[2] = {&l.left, &l.right};
        for (int c = 0; c < 2; ++c) {
            const auto& lattice = effect->lattice(c);
            channels[c]->coefficients = lattice.coefficients;
            channels[c]->order = static_cast<int>(lattice.order);
            channels[c]->warp = lattice.warp;
            channels[c]->cutoff = effect->get_parameter(c == 0 ? kCutoffL : kCutoffR);
            channels[c]->saturation = effect->get_parameter(c == 0 ? kSatL : kSatR);
        }
        l.feedback_ll = effect->get_parameter(kFeedbackLL);
        l.feedback_lr = effect->get_parameter(kFeedbackLR);
        l.feedback_rl = effect->get_parameter(kFeedbackRL);
        l.feedback_rr = effect->get_parameter(kFeedbackRR);
        return l;
    }
};

// One pass round the left loop, measured: an impulse through a 1 s delay comes out as
// the lattice's response, and a second later once more through the whole loop; the
// ratio of the two echoes' spectra is the loop's gain. Small signals and a small
// feedback keep every stage linear and the two echoes apart.
TEST(LoopGain, ComputedPeakMatchesTheMeasuredLoopWithinADecibel) {
    struct Case {
        float resonance, cutoff, saturation, feedback;
        double rate;
    } cases[] = {{0.5f, 1.0f, 0.0f, 0.05f, kRate},
                 {0.8f, 1.0f, 0.0f, 0.02f, kRate},
                 {0.7f, 0.4f, 0.5f, 0.05f, kRate},
                 {0.7f, 0.4f, 0.5f, 0.05f, 96000.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Resonance " << c.resonance << " at " << c.rate << " Hz");
        HeldLoop rig(c.resonance, 0.05f, c.rate);
        rig.effect->set_parameter(kDelayL, 1.0f);
        rig.effect->set_parameter(kCutoffL, c.cutoff);
        rig.effect->set_parameter(kSatL, c.saturation);
        rig.hold();
        rig.effect->set_parameter(kFeedbackLL, c.feedback);
        const auto d = static_cast<std::size_t>(c.rate);   // 1 s
        rig.run(std::vector<float>(d, 0.0f));   // the line glides to 1 s
        std::vector<float> in(3 * d + 100, 0.0f);
        in[0] = 1e-3f;
        const std::vector<float> out = rig.run(in);
        const LoopGain::Peak computed = LoopGain::peak(rig.loop());
        ASSERT_GT(computed.frequency, 0.0);
        // The measured gain on a fine grid round the computed peak, and its largest value.
        double measured_peak = -400.0;
        for (int i = -200; i <= 200; ++i) {
            const double f = computed.frequency * std::pow(1.0005, i);
            const double first = std::abs(spectrum(out, d, d, f, c.rate));
            const double second = std::abs(spectrum(out, 2 * d, d, f, c.rate));
            measured_peak = std::max(measured_peak, 20.0 * std::log10(second / first));
        }
        EXPECT_NEAR(computed.db, measured_peak, 1.0) << "at " << computed.frequency << " Hz";
        // And across the band, wherever the loop passes within 30 dB of its peak (further
        // down, what the first echo leaves in the second's window, -80 dB and less of
        // it, is more than what the loop passes).
        int compared = 0;
        for (double f = 50.0; f < 20000.0; f *= 1.1) {
            const double computed_db = 20.0 * std::log10(LoopGain::gainAt(rig.loop(), f));
            if (computed_db < computed.db - 30.0) continue;
            const double first = std::abs(spectrum(out, d, d, f, c.rate));
            const double second = std::abs(spectrum(out, 2 * d, d, f, c.rate));
            EXPECT_NEAR(computed_db, 20.0 * std::log10(second / first), 1.0) << "at " << f << " Hz";
            ++compared;
        }
        EXPECT_GE(compared, 5);
    }
}

// The readout warns where the loop rings: plucks at -3 dBFS through the settings of
// the runaway example (Feedback 0.5, Resonance 0.8, Step Time 0.05, bitmap #2) leave
// the tail loud, Feedback 0.2 with Resonance 0.5 lets it die away.
TEST(LoopGain, WarnsWhereTheLoopRingsAndNotWhereItDies) {
    struct Case {
        const char* what;
        float feedback, resonance;
        bool rings;
    } cases[] = {
        {"Feedback 0.5, Resonance 0.8", 0.5f, 0.8f, true},
        {"Feedback 0.2, Resonance 0.5", 0.2f, 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeldLoop rig(c.resonance, 0.05f);
        rig.effect->set_parameter(kFeedbackLL, c.feedback);
        rig.effect->set_parameter(kFeedbackRR, c.feedback);
        // Plucks: decaying 220 Hz bursts at -3 dBFS, then 6 s of silence.
        std::vector<float> in(8 * 44100, 0.0f);
        for (std::size_t start = 0; start < 2 * 44100; start += 11025)
            for (std::size_t n = 0; n < 11025; ++n)
                in[start + n] = 0.708f * std::exp(-double(n) / 2000.0) * std::sin(2.0 * std::numbers::pi * 220.0 * double(n) / kRate);
        const std::vector<float> out = rig.run(in);
        double tail = 0.0;
        for (std::size_t n = 7 * 44100; n < out.size(); ++n) tail += double(out[n]) * out[n];
        const double tail_db = 10.0 * std::log10(tail / 44100.0 + 1e-30);
        const LoopGain::Peak peak = LoopGain::peak(rig.loop());
        EXPECT_EQ(peak.db >= LoopGain::kRingsDb, c.rings) << peak.db << " dB at " << peak.frequency << " Hz";
        EXPECT_EQ(tail_db > -40.0, c.rings) << "the last second at " << tail_db << " dB";
    }
}

}  // namespace
}  // namespace tsv::editor
