// tessivar render: an audio file through the effect into a new file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/BitmapArgument.h"
#include "cli/CommandRegistry.h"
#include "cli/FactoryBankFile.h"
#include "cli/FileRenderJob.h"
#include "cli/OptionCursor.h"
#include "cli/SameFile.h"
#include "cli/SoundFile.h"
#include "engine/SampleRateRange.h"
#include "render/EffectSetup.h"
#include "render/NumberText.h"

namespace {

using namespace tsv::cli;
using namespace tsv::render;

const char* const kUsage =
    "usage: tessivar render IN OUT [options]\n"
    "\n"
    "Renders the audio file IN through the Tessivar delay and writes OUT, a stereo\n"
    "file at IN's sample rate whose type follows OUT's extension: .wav (RF64 when it\n"
    "exceeds 4 GiB; also a name without an extension), .rf64, .flac, .ogg (Ogg\n"
    "Vorbis), .aif/.aiff, .w64 or .caf; any other extension is refused. Samples are\n"
    "32-bit float (FLAC: 24-bit) unless --bits says otherwise. IN is\n"
    "mono or stereo, at 8000 to 768000 Hz, in any format libsndfile reads (WAV,\n"
    "FLAC, AIFF, ...); a mono file feeds both channels. The\n"
    "effect runs inside its plug-in component, driven as an audio host drives it:\n"
    "block after block, with a transport playing from the start of IN.\n"
    "\n"
    "options:\n"
    "  --set NAME=VALUE       set a parameter by its name, e.g. --set \"Delay L=0.5\"\n"
    "  --set INDEX=VALUE      set a parameter by its index (0-54), e.g. --set 6=0.4\n"
    "                         VALUE is a plain value in the parameter's unit\n"
    "                         (seconds, dB, gain, 0/1 for switches);\n"
    "                         `tessivar params` lists names, units and ranges.\n"
    "                         A value outside a parameter's range is clamped by\n"
    "                         the effect. Names are case-sensitive; \"Reverse L\"\n"
    "                         is index 4, the right channel's reverse switch is\n"
    "                         index 5. Repeatable; a later setting of the same\n"
    "                         parameter wins.\n"
    "  --block FRAMES         frames per render call, 1-1048576 (default 512)\n"
    "  --tail SECONDS         silence rendered after IN so the echoes ring out,\n"
    "                         0-3600 (default 2)\n"
    "  --tempo BPM            the host's tempo, 1-999 (default 120): Sync Delay\n"
    "                         plays the notes Delay L/R name at 120 BPM (0.375 a\n"
    "                         dotted eighth) at this tempo, Sync Scan rounds the\n"
    "                         step time up to its sixty-fourth notes\n"
    "  --bitmap-left PNG|#N   the left channel's bitmap: a PNG file, or \"#N\" for\n"
    "                         default image N\n"
    "  --bitmap-right PNG|#N  the right channel's bitmap\n"
    "  --bank FILE.xml        import a preset bank into the 16 program slots; the\n"
    "                         effect then runs slot 0\n"
    "  --program N            with --bank: run slot N (0-15) of the bank\n"
    "  --preset NAME          run the factory program NAME (`tessivar presets`\n"
    "                         lists them): the factory bank and its slot, as\n"
    "                         --bank and --program would load them\n"
    "  --bits 16|24|32        OUT's samples: 16- or 24-bit integers, reached with\n"
    "                         triangular (TPDF) dither, or 32-bit float (the\n"
    "                         default; FLAC holds at most 24, Ogg Vorbis takes none)\n"
    "  --force                let OUT be the same file as IN (also through a link):\n"
    "                         IN is then read completely before OUT is written;\n"
    "                         without it, such a render is refused\n"
    "\n"
    "They are applied in this order: bank, program, bitmaps, then every --set.\n"
    "Options are spelled out (--set, not -s); a file name that starts with \"-\"\n"
    "follows a \"--\" argument.\n"
    "OUT appears only when the render succeeded; an existing OUT is replaced (a\n"
    "link there too, not what it points to) and keeps its permissions. OUT may be\n"
    "\"-\" (standard output), a FIFO or a device such as /dev/null: the file is then\n"
    "written into it as a stream, and the summary line goes to standard error.\n"
    "Ctrl-C (SIGINT), SIGTERM and SIGHUP remove the unfinished file; the exit\n"
    "status is then 130, 143 or 129.\n"
    "On a terminal a progress bar is shown on standard error.\n"
    "\n"
    "examples:\n"
    "  tessivar render guitar.wav echo.wav --set \"Delay L=0.375\" --set 6=0.5\n"
    "  tessivar render take.wav take-echo.flac --bits 16\n"
    "  tessivar render voice.flac out.wav --bank mybank.xml --program 3 --tail 4\n"
    "  tessivar render pad.wav out.wav --preset \"Dark Ambience\" --set Mix=0.4\n"
    "  tessivar render drums.aiff out.wav --bitmap-left '#2' --set \"Step Time=0.05\"\n";

// 1048576 frames, the limit the usage text gives; it also bounds the interleaved buffer to 2097152
// floats for a stereo input.
constexpr long kMaxBlock = 1L << 20;

// Both ends of the range are allowed. The limits passed in this command all fit an int, so the
// callers' casts lose nothing.
long whole_in_range(const std::string& text, const char* option, long low, long high) {
    const long v = NumberText::to_int(text, option);
    if (v < low || v > high)
        throw std::runtime_error(std::string(option) + ": '" + text + "' must be between " + std::to_string(low) +
                                 " and " + std::to_string(high));
    return v;
}

double number_in_range(const std::string& text, const char* option, double low, double high) {
    const double v = NumberText::to_double(text, option);
    if (v < low || v > high) {
        char range[64];
        // %g leaves out needless decimals, so --tail's message ends with "must be between 0 and
        // 3600".
        std::snprintf(range, sizeof range, " must be between %g and %g", low, high);
        throw std::runtime_error(std::string(option) + ": '" + text + "'" + range);
    }
    return v;
}

// Works in stages: read the options, settle how they combine, check the input file, then hand
// FileRenderJob a callback that supplies the audio. The checks made here come before the job is
// given OUT's path, so a mistake they find ends the command with an exception while OUT is still
// untouched. Options may come in any order, because rules that involve two of them wait until the
// loop has seen every argument.
int run_render(std::span<const std::string> args) {
    EffectSetup setup;
    double tail_seconds = 2.0;
    std::vector<std::string> files;
    // Held back until the loop ends, because a --bank or --program that conflicts with it may come
    // later on the command line.
    std::optional<std::string> preset;
    // 0 means that --bits was not given, and OutputFormat::for_path() then picks the file type's
    // default width.
    int bits = 0;
    bool force = false;

    OptionCursor cursor(args, "render");
    while (cursor.next()) {
        // Words after "--" arrive here as positional even if they look like options, so a file
        // called "--force" can be named. The order of the two files decides their roles: the first
        // is IN, the second OUT.
        if (cursor.is_positional()) files.push_back(cursor.current());
        else if (cursor.is_option("--set")) setup.parameter_texts.push_back(cursor.value());
        else if (cursor.is_option("--block")) setup.max_block = static_cast<int>(whole_in_range(cursor.value(), "--block", 1, kMaxBlock));
        else if (cursor.is_option("--tail")) tail_seconds = number_in_range(cursor.value(), "--tail", 0.0, 3600.0);
        else if (cursor.is_option("--tempo")) setup.tempo = number_in_range(cursor.value(), "--tempo", 1.0, 999.0);
        else if (cursor.is_option("--bitmap-left")) setup.bitmap_left = cursor.value();
        else if (cursor.is_option("--bitmap-right")) setup.bitmap_right = cursor.value();
        else if (cursor.is_option("--bank")) setup.bank_path = cursor.value();
        else if (cursor.is_option("--program")) setup.program = static_cast<int>(whole_in_range(cursor.value(), "--program", 0, 15));
        else if (cursor.is_option("--preset")) preset = cursor.value();
        else if (cursor.is_option("--bits")) bits = static_cast<int>(whole_in_range(cursor.value(), "--bits", 16, 32));
        else if (cursor.is_option("--force")) force = true;
        else cursor.reject();
    }
    // Checked before files[0] and files[1] are used below, which need both entries to exist.
    if (files.size() != 2)
        throw std::runtime_error(files.size() < 2 ? "expected IN and OUT (see tessivar render --help)"
                                                  : "expected IN and OUT, got " + std::to_string(files.size()) +
                                                        " file names (see tessivar render --help)");
    if (preset) {
        if (setup.bank_path || setup.program) throw std::runtime_error("--preset takes the place of --bank and --program");
        // A preset is turned into the same two settings that --bank and --program fill, so the
        // code after this needs no separate case for it. The slot is looked up by name in the very
        // bank that will be loaded.
        setup.bank_path = FactoryBankFile::path();
        setup.program = FactoryBankFile::slot_of(*setup.bank_path, *preset);
    }
    // Comes after the preset step, which sets the program and the bank together and so passes this
    // test.
    if (setup.program && !setup.bank_path) throw std::runtime_error("--program needs --bank");
    // The bitmap arguments are checked before the input is opened, so a bad one is reported before
    // any audio is read.
    if (setup.bitmap_left) BitmapArgument::check(*setup.bitmap_left, "--bitmap-left");
    if (setup.bitmap_right) BitmapArgument::check(*setup.bitmap_right, "--bitmap-right");

    // A render into its own input would read what it has already replaced, or (for a
    // staged OUT) lose the input the user still has: refused, unless --force, which
    // reads the whole input first.
    const bool same_file = SameFile::names_same(files[0], files[1]);
    // files[1] is named in the message because it is the argument to change. With --force the same
    // flag later selects the in-memory path.
    if (same_file && !force)
        throw std::runtime_error("'" + files[1] + "' is the input file itself; give another OUT, or --force to replace " +
                                 "the input (it is then read completely first)");
    SoundFile input = SoundFile::open_read(files[0]);
    // The source callback below relies on this limit: it takes the first channel as left and the
    // last as right, which would drop the middle channels of a file with more than two.
    if (input.channels() < 1 || input.channels() > 2)
        throw std::runtime_error("'" + files[0] + "' has " + std::to_string(input.channels()) +
                                 " channels; expected mono or stereo");
    // The effect runs at the input's own rate with no resampling here, so a rate outside its range
    // has to be refused.
    if (!vx::SampleRateRange::contains(input.sample_rate())) {
        char range[96];
        std::snprintf(range, sizeof range, "; the effect runs at %g to %g Hz", vx::SampleRateRange::lowest,
                      vx::SampleRateRange::highest);
        throw std::runtime_error("'" + files[0] + "' has a sample rate of " + std::to_string(input.sample_rate()) +
                                 " Hz" + range);
    }
    setup.sample_rate = input.sample_rate();
    // Rounded to the nearest frame: 2 seconds at 44100 Hz are 88200 frames, and 0.0001 seconds are
    // 4.41, so 4.
    const std::int64_t tail_frames = std::llround(tail_seconds * setup.sample_rate);

    const int channels = input.channels();
    // Room for one block of setup.max_block frames, so the source callback must not be asked for
    // more than that in one call.
    std::vector<float> interleaved(static_cast<std::size_t>(setup.max_block) * static_cast<std::size_t>(channels));
    // With --force onto the input itself: all of it in memory before OUT is touched.
    std::vector<float> whole;
    // whole_frames counts the frames held in memory, and whole_at is the next one to hand out;
    // both count frames, not samples, hence the multiplications by channels.
    std::int64_t whole_frames = 0, whole_at = 0;
    if (same_file) {
        // Samples in one read of 65536 frames, which is 131072 for stereo.
        const std::size_t step = static_cast<std::size_t>(65536) * static_cast<std::size_t>(channels);
        for (;;) {
            // Makes room for a full read behind what is already there. This may move the storage,
            // so the target pointer is worked out again on every pass.
            whole.resize(static_cast<std::size_t>(whole_frames) * static_cast<std::size_t>(channels) + step);
            const std::int64_t got =
                input.read(whole.data() + static_cast<std::size_t>(whole_frames) * static_cast<std::size_t>(channels), 65536);
            whole_frames += got;
            // The end is a read of 0 frames; a shorter read than asked for just leads to another
            // pass.
            if (got == 0) break;
        }
        // Cuts off the unused room that the last pass added, leaving exactly the frames read.
        whole.resize(static_cast<std::size_t>(whole_frames) * static_cast<std::size_t>(channels));
    }
    // Fills two separate channel buffers and returns the number of frames delivered; RenderLoop
    // takes fewer than it asked for as the end of the input. The callback holds references to
    // local variables of this function, so it must not be kept after run_render() returns.
    const RenderLoop::Source source = [&](float* left, float* right, std::int64_t frames) {
        std::int64_t got = 0;
        const float* from = interleaved.data();
        if (same_file) {
            // With 1000 frames in memory and blocks of 512, the calls give 512 and then 488; once
            // everything is handed out the result is 0.
            got = std::min(frames, whole_frames - whole_at);
            from = whole.data() + static_cast<std::size_t>(whole_at) * static_cast<std::size_t>(channels);
            whole_at += got;
        } else {
            got = input.read(interleaved.data(), frames);
        }
        for (std::int64_t i = 0; i < got; ++i) {
            left[i] = from[static_cast<std::size_t>(i * channels)];
            // The last channel of the frame: sample i for mono, the same one the left side gets,
            // and sample 2i + 1 for stereo.
            right[i] = from[static_cast<std::size_t>(i * channels + channels - 1)];
        }
        return got;
    };
    // For the in-memory case this is the number of frames really read, not the count the file
    // object reports.
    const std::int64_t source_frames = same_file ? whole_frames : input.frames();
    // The width is still unchecked against OUT's file type at this point, so a value such as 20
    // has passed the range check above.
    const FileRenderJob::Summary summary = FileRenderJob::run(setup, source, source_frames, tail_frames, files[1], bits);
    // Reached when the job returns normally; an exception from it skips the summary.
    summary.print();
    return 0;
}

// Built during static initialization, and it ties the word "render" to the usage text and
// run_render().
const CommandRegistration registration{
    {"render", "render an audio file through the effect into another audio file", kUsage, &run_render}};

}  // namespace
