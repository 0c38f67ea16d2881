#include "cli/FileRenderJob.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "cli/BlockRenderer.h"
#include "cli/ProgressBar.h"
#include "cli/SoundFile.h"
#include "cli/StagedOutputFile.h"

namespace tsv::cli {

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
    return path + ": " + text;
}

FileRenderJob::Summary FileRenderJob::run(const EffectSetup& setup, const RenderLoop::Source& source,
                                          std::int64_t source_frames, std::int64_t tail_frames,
                                          const std::string& out_path) {
    // Everything that can reject the arguments happens before the output exists.
    const std::unique_ptr<BlockRenderer> renderer = BlockRenderer::open(setup);
    StagedOutputFile output(out_path);
    SoundFile file = SoundFile::create_float_wav(output.temporary_path(), setup.sample_rate, 2);

    std::vector<float> interleaved(static_cast<std::size_t>(setup.max_block) * 2);
    const RenderLoop::Sink sink = [&](const float* left, const float* right, std::int64_t frames) {
        for (std::int64_t i = 0; i < frames; ++i) {
            interleaved[static_cast<std::size_t>(2 * i)] = left[i];
            interleaved[static_cast<std::size_t>(2 * i + 1)] = right[i];
        }
        file.write(interleaved.data(), frames);
    };

    ProgressBar progress("rendering", source_frames + tail_frames);
    RenderLoop loop(*renderer, setup.max_block);
    const RenderLoop::Result result = loop.run(source, tail_frames, sink, &progress);
    file.close();
    output.commit();

    Summary summary;
    summary.path = out_path;
    summary.frames = result.frames;
    summary.sample_rate = setup.sample_rate;
    summary.peak = result.peak;
    summary.finite = result.finite;
    return summary;
}

}  // namespace tsv::cli
