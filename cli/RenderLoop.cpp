/*
 * Pulls audio from a source block by block, renders it and passes the result to a sink, adding the
 * tail as silence once the source runs out. Every block but the last is full, because silence
 * fills up the one in which the source ends. The peak and the finite flag are gathered along the
 * way.
 */
#include "cli/RenderLoop.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cli/DiagnosticLines.h"

namespace tsv::cli {

RenderLoop::RenderLoop(render::BlockRenderer& renderer, int block) : renderer_(renderer), block_(block) {}

RenderLoop::Result RenderLoop::run(const Source& source, std::int64_t tail_frames, const Sink& sink,
                                   ProgressBar* progress) {
    const auto n = static_cast<std::size_t>(block_);
    std::vector<float> in_left(n), in_right(n), out_left(n), out_right(n);
    const float* inputs[2] = {in_left.data(), in_right.data()};
    float* outputs[2] = {out_left.data(), out_right.data()};

    // The effect's diagnostic lines are written between blocks, on this thread.
    const auto flush_lines = [progress] {
        DiagnosticLines::flush([progress] {
            if (progress) progress->break_line();
        });
    };
    flush_lines();

    Result result;
    bool source_open = true;
    std::int64_t tail_left = tail_frames;
    for (;;) {
        std::int64_t filled = 0;
        if (source_open) {
            filled = source(in_left.data(), in_right.data(), block_);
            // A short delivery closes the source for good, and it is not called again.
            if (filled < block_) source_open = false;
        }
        // With blocks of 512 and a final delivery of 488 frames, 24 frames of the tail complete
        // the block.
        const std::int64_t tail = std::min<std::int64_t>(block_ - filled, tail_left);
        std::fill(in_left.begin() + filled, in_left.begin() + filled + tail, 0.0f);
        std::fill(in_right.begin() + filled, in_right.begin() + filled + tail, 0.0f);
        tail_left -= tail;
        const std::int64_t frames = filled + tail;
        // Happens when the audio ended exactly on a block boundary and no tail remains.
        if (frames == 0) break;

        renderer_.render(inputs, outputs, static_cast<int>(frames));
        flush_lines();
        for (std::int64_t i = 0; i < frames; ++i) {
            for (float v : {out_left[static_cast<std::size_t>(i)], out_right[static_cast<std::size_t>(i)]}) {
                // Infinities and NaN are kept out of the peak, which stays a usable number.
                if (!std::isfinite(v)) result.finite = false;
                else result.peak = std::max(result.peak, std::fabs(v));
            }
        }
        sink(out_left.data(), out_right.data(), frames);
        result.frames += frames;
        if (progress) progress->update(result.frames);
        if (frames < block_) break;
    }
    if (progress) progress->finish();
    return result;
}

}  // namespace tsv::cli
