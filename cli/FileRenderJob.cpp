#include "cli/FileRenderJob.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "cli/OutputFormat.h"
#include "cli/ProgressBar.h"
#include "cli/SoundFile.h"
#include "cli/TerminalText.h"
#include "cli/TriangularDither.h"
#include "cli/WavHeader.h"
#include "platform/files/OutputFile.h"
#include "render/BlockRenderer.h"

namespace tsv::cli {

namespace {

// Longest input whose length is taken as known; libsndfile reports the largest count
// for a stream of unknown length.
constexpr std::int64_t kLongestKnownInput = std::int64_t{1} << 40;

// Integer samples, left-justified in 32 bits, as the little-endian bytes of their top
// `bits`, as WAV stores them.
std::string_view little_endian_bytes(const std::vector<std::int32_t>& samples, std::size_t count, int bits,
                                     std::string& bytes) {
    const int width = bits / 8;
    bytes.resize(count * static_cast<std::size_t>(width));
    for (std::size_t i = 0; i < count; ++i) {
        const auto value = static_cast<std::uint32_t>(samples[i]);
        for (int b = 0; b < width; ++b)
            bytes[i * static_cast<std::size_t>(width) + static_cast<std::size_t>(b)] =
                static_cast<char>((value >> (8 * (4 - width + b))) & 0xFF);
    }
    return bytes;
}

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
                                          const std::string& out_path, int bits) {
    // Everything that can reject the arguments happens before the output exists.
    const OutputFormat format = OutputFormat::for_path(out_path, bits);
    const std::unique_ptr<render::BlockRenderer> renderer = render::BlockRenderer::open(setup);
    platform::OutputFile output(out_path);
    const bool streamed = !output.staged();
    if (streamed && (source_frames < 0 || source_frames > kLongestKnownInput))
        throw std::runtime_error("cannot write '" + out_path +
                                 "' as a stream: the input's length is unknown (write to a file instead)");
    if (streamed && format.container() != OutputFormat::Container::Wav)
        throw std::runtime_error("cannot write '" + out_path +
                                 "' as a stream: only WAV goes to standard output, a FIFO or a device");
    const std::int64_t planned = source_frames + tail_frames;

    // A WAV or RF64 is written here (WavHeader: libsndfile's float WAV lacks the format
    // chunk's extension size, and readers such as sox warn); every other type by libsndfile,
    // which completes its header at the end. A stream (pipe, device, standard output)
    // cannot seek back: its header announces the planned length, and exactly that many
    // frames follow. A WAV file gets its header again at the end, with the frames it got.
    const bool rf64_asked = format.container() == OutputFormat::Container::Rf64;
    const bool own_wav = streamed || format.container() == OutputFormat::Container::Wav || rf64_asked;
    const int sample_bytes = own_wav ? format.bits() / 8 : 4;  // a WAV's samples have a width
    const bool rf64 = rf64_asked || WavHeader::needs_rf64(planned, 2, sample_bytes);
    const std::int64_t wav_limit = rf64 ? -1 : WavHeader::max_wav_frames(2, sample_bytes);
    std::optional<SoundFile> file;
    if (own_wav) output.write(WavHeader::stream(planned, setup.sample_rate, 2, format.bits(), rf64));
    else file.emplace(SoundFile::create_output(output.descriptor(), out_path, setup.sample_rate, 2, planned, format));
    std::int64_t written = 0;

    std::vector<float> interleaved(static_cast<std::size_t>(setup.max_block) * 2);
    // Integer samples: dithered from the float ones (a float file gets the samples as
    // they are rendered).
    std::optional<TriangularDither> dither;
    std::vector<std::int32_t> integers;
    std::string bytes;
    if (format.is_integer()) {
        dither.emplace(format.bits());
        integers.resize(interleaved.size());
    }
    const auto put = [&](std::int64_t frames) {
        const auto count = static_cast<std::size_t>(2 * frames);
        if (own_wav && wav_limit >= 0 && frames > wav_limit - written)
            throw std::runtime_error("cannot write '" + out_path + "': longer than a WAV file can hold");
        if (dither) {
            dither->convert(interleaved.data(), integers.data(), 2 * frames);
            if (file) file->write(integers.data(), frames);
            else output.write(little_endian_bytes(integers, count, format.bits(), bytes));
        } else {
            if (file) file->write(interleaved.data(), frames);
            else output.write(little_endian_bytes(interleaved, count));
        }
        written += frames;
    };
    const RenderLoop::Sink sink = [&](const float* left, const float* right, std::int64_t frames) {
        for (std::int64_t i = 0; i < frames; ++i) {
            interleaved[static_cast<std::size_t>(2 * i)] = left[i];
            interleaved[static_cast<std::size_t>(2 * i + 1)] = right[i];
        }
        put(frames);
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
    } else if (!streamed) {
        if (written != planned) {
            const std::string header = WavHeader::stream(written, setup.sample_rate, 2, format.bits(), rf64);
            if (::pwrite(output.descriptor(), header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()))
                throw std::system_error(errno, std::generic_category(), "cannot write '" + out_path + "'");
        }
    } else {
        // An input that ended early: silence up to the announced length.
        std::fill(interleaved.begin(), interleaved.end(), 0.0f);
        while (written < planned) put(std::min<std::int64_t>(planned - written, setup.max_block));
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
