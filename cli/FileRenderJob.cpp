#include "cli/FileRenderJob.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "render/BlockRenderer.h"
#include "cli/ProgressBar.h"
#include "cli/SoundFile.h"
#include "cli/WavHeader.h"
#include "cli/TerminalText.h"
#include "platform/files/OutputFile.h"

namespace tsv::cli {

namespace {

// Longest input whose length is taken as known; libsndfile reports the largest count
// for a stream of unknown length.
constexpr std::int64_t kLongestKnownInput = std::int64_t{1} << 40;

// The samples as little-endian bytes, as WAV stores them.
std::string_view little_endian_bytes(std::vector<float>& samples, std::size_t count) {
    if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t bits = std::bit_cast<std::uint32_t>(samples[i]);
            bits = (bits >> 24) | ((bits >> 8) & 0xFF00u) | ((bits << 8) & 0xFF0000u) | (bits << 24);
            samples[i] = std::bit_cast<float>(bits);
        }
    }
    return {reinterpret_cast<const char*>(samples.data()), count * sizeof(float)};
}

}  // namespace

std::string FileRenderJob::Summary::line() const {
    char text[160];
    const double seconds = sample_rate > 0 ? static_cast<double>(frames) / sample_rate : 0.0;
    if (!finite)
        std::snprintf(text, sizeof text, "%.2f s, %d Hz stereo, output not finite", seconds, sample_rate);
    else if (peak > 0.0f)
        std::snprintf(text, sizeof text, "%.2f s, %d Hz stereo, peak %.3f (%.1f dBFS)", seconds, sample_rate,
                      static_cast<double>(peak), 20.0 * std::log10(static_cast<double>(peak)));
    else
        std::snprintf(text, sizeof text, "%.2f s, %d Hz stereo, silent", seconds, sample_rate);
    return TerminalText::escape(path) + ": " + text;
}

void FileRenderJob::Summary::print() const {
    std::fprintf(standard_output ? stderr : stdout, "%s\n", line().c_str());
}

FileRenderJob::Summary FileRenderJob::run(const render::EffectSetup& setup, const RenderLoop::Source& source,
                                          std::int64_t source_frames, std::int64_t tail_frames,
                                          const std::string& out_path) {
    // Everything that can reject the arguments happens before the output exists.
    const std::unique_ptr<render::BlockRenderer> renderer = render::BlockRenderer::open(setup);
    platform::OutputFile output(out_path);
    const bool streamed = !output.staged();
    if (streamed && (source_frames < 0 || source_frames > kLongestKnownInput))
        throw std::runtime_error("cannot write '" + out_path +
                                 "' as a stream: the input's length is unknown (write to a file instead)");
    const std::int64_t planned = source_frames + tail_frames;

    // A file is written by libsndfile, which completes its header at the end. A stream
    // (pipe, device, standard output) cannot seek back: its header announces the
    // planned length, and exactly that many frames follow.
    std::optional<SoundFile> file;
    if (streamed) output.write(WavHeader::float_stream(planned, setup.sample_rate, 2));
    else file.emplace(SoundFile::create_float_output(output.descriptor(), out_path, setup.sample_rate, 2, planned));
    std::int64_t written = 0;

    std::vector<float> interleaved(static_cast<std::size_t>(setup.max_block) * 2);
    const RenderLoop::Sink sink = [&](const float* left, const float* right, std::int64_t frames) {
        for (std::int64_t i = 0; i < frames; ++i) {
            interleaved[static_cast<std::size_t>(2 * i)] = left[i];
            interleaved[static_cast<std::size_t>(2 * i + 1)] = right[i];
        }
        if (file) file->write(interleaved.data(), frames);
        else output.write(little_endian_bytes(interleaved, static_cast<std::size_t>(2 * frames)));
        written += frames;
    };
    // A stream reads no more of the input than it announced.
    std::int64_t source_left = source_frames;
    const RenderLoop::Source bounded = [&](float* left, float* right, std::int64_t frames) {
        const std::int64_t got = source(left, right, std::min(frames, source_left));
        source_left -= got;
        return got;
    };

    ProgressBar progress("rendering", planned);
    RenderLoop loop(*renderer, setup.max_block);
    const RenderLoop::Result result = loop.run(streamed ? bounded : source, tail_frames, sink, &progress);
    if (file) {
        file->close();
    } else {
        // An input that ended early: silence up to the announced length.
        std::fill(interleaved.begin(), interleaved.end(), 0.0f);
        while (written < planned) {
            const std::int64_t frames = std::min<std::int64_t>(planned - written, setup.max_block);
            output.write(little_endian_bytes(interleaved, static_cast<std::size_t>(2 * frames)));
            written += frames;
        }
    }
    output.commit();

    Summary summary;
    summary.path = out_path;
    summary.frames = written;
    summary.sample_rate = setup.sample_rate;
    summary.peak = result.peak;
    summary.finite = result.finite;
    summary.standard_output = output.is_standard_output();
    return summary;
}

}  // namespace tsv::cli
