// Export and import of a full bank: 16 slots, each with two 256 x 256 noise bitmaps (the
// least compressible images, so the largest texts). Target: each under 100 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bitmap/CPngBitmapHelper.h"
#include "engine/EffectTessivar.h"
#include "engine/PresetExchange.h"
#include "platform/bundle/BundleRegistry.h"
#include "presets/BankXmlReader.h"

namespace {

// The seed is set before the fill, so a slot's noise follows from its number. width and height are
// filled by get_image_base64 and dropped here.
std::string noise_text(std::uint32_t seed) {
    vxfx::CPngBitmapHelper holder;
    holder.seed_random(seed);
    holder.randomize(1.0);
    unsigned long width = 0, height = 0;
    return holder.get_image_base64(width, height);
}

// The bundle is registered before the effect is built, as in the other benches. Seeds run without
// repeats: slot 0 takes 1 and 2, slot 15 takes 31 and 32.
std::unique_ptr<vx::EffectTessivar> full_effect() {
    tsv::platform::BundleRegistry::instance().register_bundle(tsv::platform::plugin_bundle_identifier,
                                                              TSV_RESOURCE_SOURCE_DIR);
    auto effect = std::make_unique<vx::EffectTessivar>();
    effect->set_sample_rate(44100);
    effect->init(2);
    for (int i = 0; i < vx::EffectTessivar::program_count; ++i) {
        effect->program(i).set_b64BitmapString(true, noise_text(2 * i + 1));
        effect->program(i).set_b64BitmapString(false, noise_text(2 * i + 2));
    }
    return effect;
}

// The process id in the name keeps two benchmark processes running at once from writing the same
// file.
std::string bank_path() {
    return (std::filesystem::temp_directory_path() / ("tsv-bench-bank-" + std::to_string(::getpid()) + ".xml")).string();
}

void BM_ExportBankToFile(benchmark::State& state) {
    auto effect = full_effect();
    const std::string path = bank_path();
    for (auto _ : state) effect->export_to_xml(path, true);
    // The size is taken after the loop, when the export has written the file, and before remove;
    // file_size throws if the file is missing.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}
BENCHMARK(BM_ExportBankToFile)->Unit(benchmark::kMillisecond);

void BM_ExportBankToText(benchmark::State& state) {
    auto effect = full_effect();
    vx::PresetExchange exchange(*effect);
    for (auto _ : state) benchmark::DoNotOptimize(exchange.export_to_text());
}
BENCHMARK(BM_ExportBankToText)->Unit(benchmark::kMillisecond);

// Reading the file, parsing, filling the 16 slots and applying slot 0 (two PNG decodes).
void BM_ImportBankFromFile(benchmark::State& state) {
    auto effect = full_effect();
    const std::string path = bank_path();
    effect->export_to_xml(path, true);
    // The target starts full as well, so the first import replaces filled slots just as the later
    // ones do.
    auto target = full_effect();
    for (auto _ : state) target->import_from_xml(path);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}
BENCHMARK(BM_ImportBankFromFile)->Unit(benchmark::kMillisecond);

// The XML part alone: checks, parse and model.
void BM_ReadBankText(benchmark::State& state) {
    auto effect = full_effect();
    // The text is made once, ahead of the loop, so the export's time stays out of the measurement.
    const std::string text = vx::PresetExchange(*effect).export_to_text();
    for (auto _ : state) benchmark::DoNotOptimize(vx::BankXmlReader::read_text(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadBankText)->Unit(benchmark::kMillisecond);

}  // namespace
