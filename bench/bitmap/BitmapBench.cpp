// Costs of the bitmap work done off the audio thread (a Mandelbrot attempt, the grey
// array rebuild, PNG and base64 exchange) and of the audio thread's line read.
//
// Targets on 256 × 256: one Mandelbrot attempt, median under 20 ms; the grey-array
// rebuild under 1 ms; PNG encode, PNG decode and the base64 round trip each under
// 10 ms. Run with --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
// for medians.
#include <benchmark/benchmark.h>

#include <boost/random/mersenne_twister.hpp>

#include <string>
#include <vector>

#include "bitmap/Base64.h"
#include "bitmap/CBitmapArrayAnalyser.h"
#include "bitmap/CGaussianGenerator.h"
#include "bitmap/CMandelbrotView.h"
#include "bitmap/CPngBitmapHelper.h"
#include "bitmap/PngCodec.h"

namespace {

constexpr unsigned long side = 256;

// A 256 × 256 image of the given kind: 0 a Mandelbrot view, 1 grey noise (the
// hardest case for the PNG compressor).
vxfx::RgbImage sample_image(int kind) {
    vxfx::CPngBitmapHelper helper;
    helper.seed_random(7u);
    if (kind == 0)
        helper.rand_mandelbrot(0.0);
    else
        helper.randomize(1.0);
    return helper.image_data();
}

const char* kind_name(int kind) { return kind == 0 ? "mandelbrot" : "noise"; }

// One attempt as rand_mandelbrot makes it: three draws, then every pixel of the view.
// The views follow one another from a fixed seed, so the run covers cheap views
// (mostly outside the set) and expensive ones (mostly inside) in their natural mix.
void BM_MandelbrotAttempt(benchmark::State& state) {
    const unsigned threads = static_cast<unsigned>(state.range(0));
    boost::random::mt19937 engine(2024u);
    vxfx::CGaussianGenerator gaussian(engine, 0.0, 2.0);
    std::vector<std::uint16_t> escape;
    for (auto _ : state) {
        const float cx = static_cast<float>(0.5 * gaussian());
        const float cy = static_cast<float>(0.5 * gaussian());
        const float span = static_cast<float>(0.05 * gaussian());
        benchmark::DoNotOptimize(vxfx::CMandelbrotView(cx, cy, span, 0.0).render(side, side, escape, threads));
    }
}
BENCHMARK(BM_MandelbrotAttempt)->Arg(0)->Arg(1)->ArgName("threads")->Unit(benchmark::kMillisecond);

// The worst attempt: a view entirely inside the set, 600 steps for every pixel.
void BM_MandelbrotAttemptInsideTheSet(benchmark::State& state) {
    const unsigned threads = static_cast<unsigned>(state.range(0));
    std::vector<std::uint16_t> escape;
    const vxfx::CMandelbrotView view(-0.2f, -0.1f, 0.05f, 0.0);
    for (auto _ : state) benchmark::DoNotOptimize(view.render(side, side, escape, threads));
}
BENCHMARK(BM_MandelbrotAttemptInsideTheSet)->Arg(0)->Arg(1)->ArgName("threads")->Unit(benchmark::kMillisecond);

// The whole operation, attempts and stretch included.
void BM_RandMandelbrot(benchmark::State& state) {
    vxfx::CPngBitmapHelper helper;
    helper.seed_random(11u);
    for (auto _ : state) helper.rand_mandelbrot(0.0);
}
BENCHMARK(BM_RandMandelbrot)->Unit(benchmark::kMillisecond);

void BM_GreyArrayRebuild(benchmark::State& state) {
    auto helper = std::make_unique<vxfx::CPngBitmapHelper>();
    helper->set_image(std::make_unique<vxfx::RgbImage>(sample_image(0)));
    vxfx::CBitmapArrayAnalyser analyser("L", std::move(helper));
    for (auto _ : state) analyser.fill_grey_array();
}
BENCHMARK(BM_GreyArrayRebuild)->Unit(benchmark::kMicrosecond);

void BM_ReadArrayLine(benchmark::State& state) {
    vxfx::CBitmapArrayAnalyser analyser("L", std::make_unique<vxfx::CPngBitmapHelper>());
    analyser.fill_grey_array();
    std::vector<float> line(80);
    float index = 0.0f;
    for (auto _ : state) {
        analyser.set_loop_index(index);
        index = index >= 1.0f ? 0.0f : index + 0.01f;
        analyser.read_array_line(line.data(), line.size(), -1.0f);
        benchmark::DoNotOptimize(line.data());
    }
}
BENCHMARK(BM_ReadArrayLine);

void BM_PngEncode(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const vxfx::RgbImage image = sample_image(kind);
    state.SetLabel(kind_name(kind));
    for (auto _ : state) benchmark::DoNotOptimize(vxfx::PngCodec::encode(image));
}
BENCHMARK(BM_PngEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PngDecode(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const std::string bytes = vxfx::PngCodec::encode(sample_image(kind));
    state.SetLabel(kind_name(kind));
    for (auto _ : state) benchmark::DoNotOptimize(vxfx::PngCodec::read_bytes(bytes));
}
BENCHMARK(BM_PngDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The text codec alone, over the PNG bytes of an image.
void BM_Base64CodecRoundTrip(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const std::string bytes = vxfx::PngCodec::encode(sample_image(kind));
    state.SetLabel(kind_name(kind));
    for (auto _ : state) benchmark::DoNotOptimize(base64::decode(base64::encode(bytes)));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Base64CodecRoundTrip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The image exchange of the saved state: get_image_base64 then set_image_base64.
void BM_Base64ImageRoundTrip(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    vxfx::CPngBitmapHelper source, target;
    source.set_image(std::make_unique<vxfx::RgbImage>(sample_image(kind)));
    state.SetLabel(kind_name(kind));
    for (auto _ : state) {
        unsigned long w = 0, h = 0;
        target.set_image_base64(source.get_image_base64(w, h), 0, 0);
    }
}
BENCHMARK(BM_Base64ImageRoundTrip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
