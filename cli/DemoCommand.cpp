// tessivar demo: a built-in melody through the effect.
#include <algorithm>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>

#include "cli/CommandRegistry.h"
#include "cli/FileRenderJob.h"
#include "cli/OptionCursor.h"
#include "render/DemoSignal.h"
#include "render/EffectSetup.h"
#include "render/NumberText.h"

namespace {

using namespace tsv::cli;
using namespace tsv::render;

const char* const kUsage =
    "usage: tessivar demo OUT [--bits 16|24|32]\n"
    "\n"
    "Renders a built-in demo through the Tessivar delay and writes OUT, a stereo\n"
    "file at 44100 Hz of the type OUT's extension names, as for tessivar render\n"
    "(32-bit float WAV by default; --bits as there): a melody of FM plucks with rests, followed\n"
    "by three seconds in which the echoes ring out. The delay runs with a dotted\n"
    "eighth on the left, a quarter note on the right and cross feedback between\n"
    "the channels; the left loop filter steps through default image 2 every 50 ms,\n"
    "so its echoes change colour as they repeat. Prints the length and peak level\n"
    "of the result. OUT may be \"-\" (standard output), a FIFO or a device, as for\n"
    "tessivar render.\n"
    "\n"
    "example:\n"
    "  tessivar demo demo.wav\n";

constexpr double kTailSeconds = 3.0;

// The default program with audible echoes whose left filter scans its bitmap.
const char* const kSettings[] = {
    "Delay L=0.375",    "Delay R=0.5",      "Feedback LL=0.6", "Feedback RR=0.5",
    "Feedback LR=0.2",  "Feedback RL=0.2",  "Mix=0.45",        "Step Time=0.05",
};
const char* const kLeftBitmap = "#2";

// Parses the arguments first, so a bad option or a missing OUT fails before the signal and the
// output are made. FileRenderJob::run then pulls the signal through the effect block by block.
int run_demo(std::span<const std::string> args) {
    std::string out;
    // 0 means that --bits was not given and lets the file type decide; typing 0 fails the check
    // below.
    int bits = 0;
    OptionCursor cursor(args, "demo");
    while (cursor.next()) {
        if (cursor.is_option("--bits")) {
            const std::string text = cursor.value();
            bits = static_cast<int>(NumberText::to_int(text, "--bits"));
            if (bits != 16 && bits != 24 && bits != 32) throw std::runtime_error("--bits: '" + text + "' must be 16, 24 or 32");
            continue;
        }
        if (!cursor.is_positional()) cursor.reject();
        // OUT was already taken, so a second file name is an error instead of replacing the first.
        if (!out.empty()) throw std::runtime_error("expected one output file (see tessivar demo --help)");
        out = cursor.current();
    }
    if (out.empty()) throw std::runtime_error("expected OUT (see tessivar demo --help)");

    const DemoSignal signal;
    EffectSetup setup;
    setup.sample_rate = DemoSignal::kSampleRate;
    setup.parameter_texts.assign(std::begin(kSettings), std::end(kSettings));
    setup.bitmap_left = kLeftBitmap;

    // The source's read position, kept outside the lambda so that it advances from call to call.
    // Both it and signal are captured by reference and must outlive the run below.
    long position = 0;
    const RenderLoop::Source source = [&](float* left, float* right, std::int64_t frames) {
        // Clamps the last block to what is left: with 1000 frames remaining and 4096 requested,
        // 1000 are copied and the next call returns 0.
        const long n = std::min<long>(static_cast<long>(frames), signal.frames() - position);
        std::copy_n(signal.left().begin() + position, n, left);
        std::copy_n(signal.right().begin() + position, n, right);
        position += n;
        return static_cast<std::int64_t>(n);
    };
    // 3.0 s at 44100 Hz gives 132300 frames, run after the signal so that the echoes can ring out.
    const auto tail = static_cast<std::int64_t>(kTailSeconds * DemoSignal::kSampleRate);
    const FileRenderJob::Summary summary = FileRenderJob::run(setup, source, signal.frames(), tail, out, bits);
    summary.print();
    return 0;
}

// Registers the command during static initialisation, so it needs no call from elsewhere.
const CommandRegistration registration{{"demo", "render a built-in demo melody through the effect", kUsage, &run_demo}};

}  // namespace
