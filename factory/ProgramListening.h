#pragma once
// Listening proxies of a program: it is rendered on three standard inputs through the
// effect (blocks of 512 frames at 44100 Hz and 120 BPM, as `tessivar render` runs) and
// measured:
//   - a click (a 10 ms noise burst): the echo level over time, window by window;
//   - steady white noise (wet only): how much the output's colour moves from frame to frame;
//   - the demo melody: its band sonogram, to tell the program from the others.
// Over all three: whether every sample is finite and the lattice runaways the effect
// counted; over the click and the melody (the program as it is played): the peak.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "factory/BandSonogram.h"
#include "render/EffectSetup.h"

namespace tsv::factory {

struct StereoSignal {
    std::vector<float> left;
    std::vector<float> right;
};

struct ListeningReport {
    float peak = 0.0f;
    bool finite = true;
    std::uint64_t runaways = 0;
    // Energy of the click's response in the windows 0.05-1 s, 1-2 s, 2-3 s and 4-5 s
    // after the click, in dB re the click's own energy (0 dB: as much comes back in that
    // window as went in).
    double echo_db[4] = {};
    // Frame-to-frame colour change of the wet output on noise after the first second
    // (dB RMS over bands, frames of 0.37 s every 93 ms).
    double movement_db = 0.0;
    // How far it travels in all: each band's standard deviation over those frames (dB,
    // RMS over bands).
    double spread_db = 0.0;
    std::optional<BandSonogram> melody;
};

class ProgramListening {
public:
    static constexpr int sample_rate = 44100;
    static constexpr int block = 512;

    static StereoSignal click();
    static StereoSignal noise();
    static StereoSignal melody();  // the demo melody and two seconds to ring out

    // The material of the loudness checks, each peaking at -3 dBFS, 3 s of it and 3 s
    // to ring out: plucked strings (eight notes, bright attacks, decaying harmonics),
    // a voice (a sung "a" to "o" on a glottal pulse through formants, with vibrato and
    // syllables), a click train (1 ms clicks every 250 ms).
    static constexpr float test_peak = 0.70794576f;   // -3 dBFS
    static StereoSignal plucks();
    static StereoSignal voice();
    static StereoSignal click_train();

    // The bank's program in `slot`, with `settings` (NAME=VALUE) applied on top. The
    // plug-in's bundle must be registered (the effect loads its default images).
    static ListeningReport listen(const std::string& bank_path, int slot, const std::vector<std::string>& settings = {});

    // One render of input through the program; adds the effect's runaways to *runaways.
    static StereoSignal render(const std::string& bank_path, int slot, const std::vector<std::string>& settings,
                               const StereoSignal& input, std::uint64_t* runaways = nullptr);
    // The same with a whole setup (tempo, bitmaps); its rate and block are this class's.
    static StereoSignal render(render::EffectSetup setup, const StereoSignal& input, std::uint64_t* runaways = nullptr);
    // The largest magnitude of both channels.
    static float peak(const StereoSignal& s);
};

}  // namespace tsv::factory
