// tessivar_gallery: the pieces of the factory programs' gallery (scripts/make-gallery).
//
//   tessivar_gallery input IN.wav                       the standard input: the demo
//                                                       melody and two seconds of silence
//   tessivar_gallery picture IN.wav OUT.wav PIC.png TITLE
//                                                       OUT's sonogram with IN's onsets
//   tessivar_gallery clip OUT.wav CLIP.ogg              OUT as a small Ogg Vorbis file
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include <sndfile.h>

#include "factory/GalleryPicture.h"
#include "factory/ProgramListening.h"

namespace {

// Two channels of equal length with their rate; write() relies on the equal length when it
// interleaves them.
struct Sound {
    int rate = 0;
    std::vector<float> left, right;
};

// Loads a whole sound file as two channels: left takes the first channel of each frame and right
// the last. A mono file therefore gives the same samples on both sides, and of a file with more
// than two channels the middle ones are ignored.
Sound read(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // With no handle to ask, libsndfile reports the error of the failed open.
    if (!file) throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
    std::vector<float> frames(std::size_t(info.frames) * std::size_t(info.channels));
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    Sound s;
    s.rate = info.samplerate;
    for (sf_count_t i = 0; i < info.frames; ++i) {
        s.left.push_back(frames[std::size_t(i * info.channels)]);
        s.right.push_back(frames[std::size_t(i * info.channels + info.channels - 1)]);
    }
    return s;
}

void write(const std::string& path, const Sound& s, int format, double quality) {
    SF_INFO info{};
    info.samplerate = s.rate;
    info.channels = 2;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    // A negative quality means that none is set, as for WAV. libsndfile needs this setting before
    // the first samples are written.
    if (quality >= 0.0) sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    std::vector<float> frames;
    for (std::size_t i = 0; i < s.left.size(); ++i) {
        frames.push_back(s.left[i]);
        frames.push_back(s.right[i]);
    }
    const sf_count_t written = sf_writef_float(file, frames.data(), sf_count_t(s.left.size()));
    // Closed before the count is checked, so the handle is also released when the write came up
    // short, for example on a full disk.
    sf_close(file);
    if (written != sf_count_t(s.left.size())) throw std::runtime_error("writing " + path + " failed");
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> a(argv + 1, argv + argc);
    try {
        if (a.size() == 2 && a[0] == "input") {
            const tsv::factory::StereoSignal in = tsv::factory::ProgramListening::melody();
            // Float samples store the signal without rounding it to integers.
            write(a[1], {tsv::factory::ProgramListening::sample_rate, in.left, in.right}, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
                  -1.0);
        } else if (a.size() == 5 && a[0] == "picture") {
            const Sound in = read(a[1]);
            const Sound out = read(a[2]);
            // The sonogram shows the output and the markers come from the input, each with its own
            // file's rate. The title is the last argument on the command line but comes before the
            // path in draw(), hence a[4] ahead of a[3].
            tsv::factory::GalleryPicture::draw(out.left, out.right, out.rate,
                                               tsv::factory::GalleryPicture::onsets(in.left, in.right, in.rate), a[4],
                                               a[3]);
        } else if (a.size() == 3 && a[0] == "clip") {
            // Quality 0.1 of 1: about 60 kbit/s for a stereo clip at 44.1 kHz.
            write(a[2], read(a[1]), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.1);
        } else {
            std::fprintf(stderr,
                         "usage: tessivar_gallery input IN.wav\n"
                         "       tessivar_gallery picture IN.wav OUT.wav PICTURE.png TITLE\n"
                         "       tessivar_gallery clip OUT.wav CLIP.ogg\n");
            // Wrong usage returns 2 and a failure during the work returns 1, so a calling script
            // can tell them apart.
            return 2;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessivar_gallery: %s\n", e.what());
        return 1;
    }
    return 0;
}
