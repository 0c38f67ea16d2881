#pragma once
// One render into a file, as the render and demo commands do it: opens the effect
// for the setup, runs the source and the tail through it in blocks, writes a
// stereo 32-bit float WAV at the setup's sample rate and shows a progress bar on
// a terminal. The output file appears only when everything succeeded.
#include <cstdint>
#include <string>

#include "cli/EffectSetup.h"
#include "cli/RenderLoop.h"

namespace tsv::cli {

class FileRenderJob {
public:
    struct Summary {
        std::string path;
        std::int64_t frames = 0;
        int sample_rate = 0;
        float peak = 0.0f;
        bool finite = true;

        // "out.wav: 6.00 s, 44100 Hz stereo, peak 0.512 (-5.8 dBFS)"
        std::string line() const;
    };

    static Summary run(const EffectSetup& setup, const RenderLoop::Source& source, std::int64_t source_frames,
                       std::int64_t tail_frames, const std::string& out_path);
};

}  // namespace tsv::cli
