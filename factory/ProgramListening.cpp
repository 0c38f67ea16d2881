#include "factory/ProgramListening.h"

#include <algorithm>
#include <cmath>

#include "render/DemoSignal.h"
#include "render/EngineRenderer.h"

namespace tsv::factory {
namespace {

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

StereoSignal ProgramListening::render(const std::string& bank_path, int slot, const std::vector<std::string>& settings,
                                      const StereoSignal& input, std::uint64_t* runaways) {
    render::EffectSetup setup;
    setup.sample_rate = sample_rate;
    setup.max_block = block;
    setup.bank_path = bank_path;
    setup.program = slot;
    setup.parameter_texts = settings;
    render::EngineRenderer renderer(setup);
    StereoSignal out{std::vector<float>(input.left.size()), std::vector<float>(input.left.size())};
    for (std::size_t at = 0; at < input.left.size(); at += block) {
        const int n = int(std::min<std::size_t>(block, input.left.size() - at));
        const float* in[2] = {input.left.data() + at, input.right.data() + at};
        float* o[2] = {out.left.data() + at, out.right.data() + at};
        renderer.render(in, o, n);
    }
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
    for (float v : n.left) report.finite = report.finite && std::isfinite(v);
    for (float v : n.right) report.finite = report.finite && std::isfinite(v);
    return report;
}

}  // namespace tsv::factory
