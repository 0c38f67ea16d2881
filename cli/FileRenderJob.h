#pragma once
// One render into a file, as the render and demo commands do it: opens the effect
// for the setup, runs the source and the tail through it in blocks, writes a stereo
// file of the type OUT's extension names (OutputFormat: 32-bit float WAV, RF64 beyond
// 4 GiB, by default) at the setup's sample rate and shows a progress bar on a terminal. A file output appears only when everything succeeded;
// a device, a FIFO or standard output ("-") receives the file as a stream.
#include <cstdint>
#include <string>

#include "cli/RenderLoop.h"
#include "render/EffectSetup.h"

namespace tsv::cli {

class FileRenderJob {
public:
    struct Summary {
        std::string path;
        std::int64_t frames = 0;
        int sample_rate = 0;
        float peak = 0.0f;
        bool finite = true;
        bool standard_output = false;  // the file went to standard output

        // "out.wav: 6.00 s, 44100 Hz stereo, peak 0.512 (-5.8 dBFS)"
        std::string line() const;
        // The line on standard output, or on standard error when the file went there.
        void print() const;
    };

    // bits: 16, 24 or 32 (float), 0 for the file type's default (OutputFormat).
    static Summary run(const render::EffectSetup& setup, const RenderLoop::Source& source, std::int64_t source_frames,
                       std::int64_t tail_frames, const std::string& out_path, int bits = 0);
};

}  // namespace tsv::cli
