/*
 * Makes repeatable test signals, plays them through the effect in fixed blocks and reduces the
 * results to a few figures. The signals come from formulas, fixed seeds and the demo melody, so
 * differences between two reports come from the program or its settings and not from the input.
 * listen() ties the parts together: it renders three signals with a new renderer for each, sums
 * their runaways in one report, and takes echo levels, colour change and a sonogram from the
 * outputs. The loudness signals go through a common step that sets their peak and adds silence.
 */
#include "factory/ProgramListening.h"

#include <algorithm>
#include <cmath>

#include "render/DemoSignal.h"
#include "render/EngineRenderer.h"

namespace tsv::factory {
namespace {

// Sums the squares of both channels over a span in seconds: 1.0 to 2.0 covers samples 44100 to
// 88199. The end is cut to the left channel's length, so the right one must be at least as long; a
// span past the end gives 0.
double energy(const StereoSignal& s, double from, double to) {
    const auto a = std::size_t(from * ProgramListening::sample_rate);
    const auto b = std::min(s.left.size(), std::size_t(to * ProgramListening::sample_rate));
    double sum = 0.0;
    for (std::size_t i = a; i < b; ++i) sum += double(s.left[i]) * s.left[i] + double(s.right[i]) * s.right[i];
    return sum;
}

void watch(const StereoSignal& s, ListeningReport& report) {
    for (const auto* channel : {&s.left, &s.right})
        for (float v : *channel) {
            // Bad samples are kept out of the peak, and the flag is never set back to true, so one
            // report can gather several signals.
            if (!std::isfinite(v)) report.finite = false;
            else report.peak = std::max(report.peak, std::fabs(v));
        }
}

}  // namespace

StereoSignal ProgramListening::click() {
    StereoSignal s{std::vector<float>(std::size_t(5.5 * sample_rate)), {}};
    // A 10 ms burst of noise under a Hann window: short enough to hear each echo apart.
    std::uint32_t seed = 777;
    const int length = sample_rate / 100;
    for (int i = 0; i < length; ++i) {
        // The unsigned product wraps at 32 bits, which is the generator's modulus. The low eight
        // bits are dropped because they repeat soonest in such a generator; the other 24 give a
        // value from 0 up to but not including 1, centred by taking off 0.5.
        seed = seed * 1664525u + 1013904223u;
        const double window = 0.5 - 0.5 * std::cos(2.0 * 3.141592653589793 * i / length);
        s.left[std::size_t(i)] = float(window * (double(seed >> 8) / 16777216.0 - 0.5));
    }
    s.right = s.left;
    return s;
}

StereoSignal ProgramListening::noise() {
    StereoSignal s{std::vector<float>(std::size_t(4 * sample_rate)), std::vector<float>(std::size_t(4 * sample_rate))};
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / 16777216.0f - 0.5f;
    };
    for (std::size_t i = 0; i < s.left.size(); ++i) {
        // Both channels draw in turn from one generator, so they differ from each other, and
        // swapping these two lines would change the signal. Samples stay within -0.1 to 0.1.
        s.left[i] = 0.2f * next();
        s.right[i] = 0.2f * next();
    }
    return s;
}

StereoSignal ProgramListening::melody() {
    const render::DemoSignal demo;
    StereoSignal s{demo.left(), demo.right()};
    s.left.resize(s.left.size() + 2 * sample_rate, 0.0f);
    s.right.resize(s.right.size() + 2 * sample_rate, 0.0f);
    return s;
}

namespace {

constexpr double kPi = 3.141592653589793;

// Scales both channels so that the larger peak is `peak`, and adds `tail` seconds of silence.
StereoSignal normalised(std::vector<float> left, std::vector<float> right, float peak, double tail) {
    float largest = 0.0f;
    for (const auto* c : {&left, &right})
        for (float v : *c) largest = std::max(largest, std::fabs(v));
    // One gain for both channels keeps their balance. A silent signal gets gain 0, which avoids
    // dividing by zero.
    const float gain = largest > 0.0f ? peak / largest : 0.0f;
    for (auto* c : {&left, &right}) {
        for (float& v : *c) v *= gain;
        c->resize(c->size() + std::size_t(tail * ProgramListening::sample_rate), 0.0f);
    }
    return StereoSignal{std::move(left), std::move(right)};
}

}  // namespace

StereoSignal ProgramListening::plucks() {
    // Eight notes, 375 ms apart, each a sum of decaying harmonics (the higher ones die
    // faster) with a short noisy attack; left and right a little apart in level.
    const int n = 3 * sample_rate;
    std::vector<float> left(std::size_t(n), 0.0f), right(std::size_t(n), 0.0f);
    const double notes[8] = {196.0, 293.66, 246.94, 392.0, 329.63, 220.0, 440.0, 261.63};
    std::uint32_t seed = 4242;
    for (int k = 0; k < 8; ++k) {
        // Multiplying before dividing keeps the rounding below one sample: note 1 starts at 132300
        // / 8 = 16537.
        const int start = k * sample_rate * 3 / 8;
        // Each note rings on to the end of the three seconds, so notes overlap and have to be
        // added to the buffers, not assigned.
        for (int i = 0; start + i < n; ++i) {
            const double t = double(i) / sample_rate;
            double v = 0.0;
            for (int h = 1; h <= 12; ++h)
                v += std::exp(-t * (3.0 + 2.5 * h)) / h * std::sin(2.0 * kPi * notes[k] * h * t);
            // The noise fades out over 220 samples, about 5 ms. The seed runs on from note to
            // note, so the attacks are not identical.
            if (i < sample_rate / 200) {
                seed = seed * 1664525u + 1013904223u;
                v += 0.3 * (1.0 - double(i) / (sample_rate / 200)) * (double(seed >> 8) / 16777216.0 - 0.5);
            }
            left[std::size_t(start + i)] += float(v * (k % 2 ? 0.8 : 1.0));
            right[std::size_t(start + i)] += float(v * (k % 2 ? 1.0 : 0.8));
        }
    }
    return normalised(std::move(left), std::move(right), test_peak, 3.0);
}

StereoSignal ProgramListening::voice() {
    // A glottal pulse train (a falling sawtooth with a rounded top) at 150-220 Hz with
    // 5.5 Hz vibrato, through three formant resonators that glide from "a" to "o", in
    // three syllables; the same on both channels.
    const int n = 3 * sample_rate;
    std::vector<float> out(std::size_t(n), 0.0f);
    double phase = 0.0;
    struct Resonator {
        double y1 = 0.0, y2 = 0.0;
        double tick(double x, double f, double bandwidth) {
            const double r = std::exp(-kPi * bandwidth / sample_rate);
            // A two-pole resonator. A positive bandwidth keeps r below 1, so the ringing dies
            // away: 90 Hz gives about 0.9936. Each formant keeps its own y1 and y2 and must be
            // ticked once per sample.
            const double y = x * (1.0 - r) + 2.0 * r * std::cos(2.0 * kPi * f / sample_rate) * y1 - r * r * y2;
            y2 = y1;
            y1 = y;
            return y;
        }
    } formants[3];
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / sample_rate;
        const double syllable = std::fmod(t, 1.0);
        const double pitch = (t < 1.0 ? 150.0 : t < 2.0 ? 196.0 : 220.0) * (1.0 + 0.02 * std::sin(2.0 * kPi * 5.5 * t));
        // The phase is summed in cycles instead of being computed from t, so the steps in pitch at
        // 1 s and 2 s cause no jump in the waveform.
        phase += pitch / sample_rate;
        phase -= std::floor(phase);
        const double pulse = 1.0 - 2.0 * phase - 0.3 * std::sin(2.0 * kPi * phase);
        const double a = syllable;   // "a" at the start of a syllable, "o" at its end
        const double f1 = 730.0 + (570.0 - 730.0) * a, f2 = 1090.0 + (840.0 - 1090.0) * a, f3 = 2440.0 + (2410.0 - 2440.0) * a;
        const double v = formants[0].tick(pulse, f1, 90.0) + 0.5 * formants[1].tick(pulse, f2, 110.0) +
                         0.25 * formants[2].tick(pulse, f3, 170.0);
        // Rises over the first 50 ms and falls between 0.8 and 0.9 s; at 0.85 s it is 0.5. After
        // 0.9 s the second factor is negative and the max below makes it silence, which hides the
        // formants' jump back to "a" at the next syllable.
        const double envelope = std::min(1.0, syllable / 0.05) * std::min(1.0, (0.9 - syllable) / 0.1);
        out[std::size_t(i)] = float(v * std::max(0.0, envelope));
    }
    std::vector<float> right = out;
    return normalised(std::move(out), std::move(right), test_peak, 3.0);
}

StereoSignal ProgramListening::click_train() {
    // 1 ms clicks (a raised-cosine pulse) every 250 ms, alternately positive and negative.
    const int n = 3 * sample_rate;
    std::vector<float> left(std::size_t(n), 0.0f);
    const int width = sample_rate / 1000;
    // Starts lie 11025 samples apart, giving twelve clicks; k = 12 would start at 132300, which is
    // the end.
    for (int k = 0; k * sample_rate / 4 < n; ++k)
        for (int i = 0; i < width; ++i)
            left[std::size_t(k * sample_rate / 4 + i)] =
                float((k % 2 ? -1.0 : 1.0) * (0.5 - 0.5 * std::cos(2.0 * kPi * (i + 0.5) / width)));
    std::vector<float> right = left;
    return normalised(std::move(left), std::move(right), test_peak, 3.0);
}

// A sample that is not finite counts as infinite. std::max would otherwise pass over a NaN and the
// signal would seem to have an ordinary peak.
float ProgramListening::peak(const StereoSignal& s) {
    float p = 0.0f;
    for (const auto* c : {&s.left, &s.right})
        for (float v : *c) p = std::max(p, std::isfinite(v) ? std::fabs(v) : INFINITY);
    return p;
}

StereoSignal ProgramListening::render(const std::string& bank_path, int slot, const std::vector<std::string>& settings,
                                      const StereoSignal& input, std::uint64_t* runaways) {
    render::EffectSetup setup;
    setup.bank_path = bank_path;
    setup.program = slot;
    setup.parameter_texts = settings;
    return render(setup, input, runaways);
}

StereoSignal ProgramListening::render(render::EffectSetup setup, const StereoSignal& input, std::uint64_t* runaways) {
    // setup is a copy, so overwriting its rate and block size leaves the caller's own untouched.
    setup.sample_rate = sample_rate;
    setup.max_block = block;
    render::EngineRenderer renderer(setup);
    StereoSignal out{std::vector<float>(input.left.size()), std::vector<float>(input.left.size())};
    // One renderer serves the whole input, so echoes carry across blocks. The last block may be
    // short: the click's 242550 samples make 473 full blocks and one of 374.
    for (std::size_t at = 0; at < input.left.size(); at += block) {
        const int n = int(std::min<std::size_t>(block, input.left.size() - at));
        const float* in[2] = {input.left.data() + at, input.right.data() + at};
        float* o[2] = {out.left.data() + at, out.right.data() + at};
        renderer.render(in, o, n);
    }
    // Added, not assigned, so that listen() can total its three renders in one counter.
    if (runaways) *runaways += renderer.effect().lattice(0).runawayCount + renderer.effect().lattice(1).runawayCount;
    return out;
}

ListeningReport ProgramListening::listen(const std::string& bank_path, int slot, const std::vector<std::string>& settings) {
    ListeningReport report;
    const StereoSignal input = click();
    const StereoSignal c = render(bank_path, slot, settings, input, &report.runaways);
    const double windows[4][2] = {{0.05, 1.0}, {1.0, 2.0}, {2.0, 3.0}, {4.0, 5.0}};
    const double sent = energy(input, 0.0, 1.0);
    for (int w = 0; w < 4; ++w) {
        const double e = energy(c, windows[w][0], windows[w][1]) / sent;
        // A ratio of 0.01 reads -20 dB. The floor avoids the logarithm of zero; a NaN also fails
        // the comparison and reads -200, and then the report's finite flag tells it from silence.
        report.echo_db[w] = e > 1e-20 ? 10.0 * std::log10(e) : -200.0;
    }
    // Wet only: the dry noise would cover the filter's colour.
    std::vector<std::string> wet = settings;
    wet.push_back("Mix=1");
    const StereoSignal n = render(bank_path, slot, wet, noise(), &report.runaways);
    // Long frames: the noise's own frame-to-frame scatter stays well below a filter's move.
    BandSonogram::Layout slow;
    slow.frame = 16384;
    slow.hop = 4096;
    slow.bands = 20;
    slow.low_hz = 100.0;
    slow.high_hz = 12000.0;
    const BandSonogram colour(n.left, n.right, sample_rate, slow);
    report.movement_db = colour.movement(1.0);
    report.spread_db = colour.spread(1.0);
    const StereoSignal m = render(bank_path, slot, settings, melody(), &report.runaways);
    report.melody.emplace(m.left, m.right, sample_rate);
    // The peak of the program as it is played; the wet-only noise is a measurement.
    for (const StereoSignal* s : {&c, &m}) watch(*s, report);
    // The noise output is checked for finite samples but kept out of the peak.
    for (float v : n.left) report.finite = report.finite && std::isfinite(v);
    for (float v : n.right) report.finite = report.finite && std::isfinite(v);
    return report;
}

}  // namespace tsv::factory
