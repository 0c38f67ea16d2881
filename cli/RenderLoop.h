#pragma once
// Runs a signal through a BlockRenderer in host-sized blocks: the source's frames
// followed by `tail_frames` of silence (so echoes ring out), cut into blocks of
// `block` frames (the last one may be shorter). Every output block goes to the
// sink as it is rendered. Between blocks the effect's diagnostic lines are
// written (DiagnosticLines).
#include <cstdint>
#include <functional>

#include "cli/ProgressBar.h"
#include "render/BlockRenderer.h"

namespace tsv::cli {

class RenderLoop {
public:
    // Fills up to `frames` frames of left and right input and answers how many it
    // filled; fewer than asked means the signal has ended.
    using Source = std::function<std::int64_t(float* left, float* right, std::int64_t frames)>;
    using Sink = std::function<void(const float* left, const float* right, std::int64_t frames)>;

    struct Result {
        std::int64_t frames = 0;   // output frames: source frames + tail
        float peak = 0.0f;         // largest absolute output sample
        bool finite = true;        // no NaN or infinity in the output
    };

    RenderLoop(render::BlockRenderer& renderer, int block);

    // The progress bar, if given, counts output frames.
    Result run(const Source& source, std::int64_t tail_frames, const Sink& sink, ProgressBar* progress = nullptr);

private:
    render::BlockRenderer& renderer_;
    int block_;
};

}  // namespace tsv::cli
