#pragma once
// The file type and sample format of the tool's audio output, chosen by OUT's extension:
// .wav (RF64 when a WAV cannot hold the length), .rf64, .flac, .ogg/.oga (Ogg Vorbis),
// .aif/.aiff/.aifc, .w64 and .caf; a name without an extension is WAV. Samples are
// 32-bit float, or 16/24-bit integers (--bits) reached with triangular dither. Every
// refusal is a std::runtime_error with one line naming the file.
#include <cstdint>
#include <string>

namespace tsv::cli {

class OutputFormat {
public:
    enum class Container { Wav, Rf64, Flac, Vorbis, Aiff, W64, Caf };

    // bits: 16, 24 or 32 (float); 0 for the file type's default (float, 24 for FLAC).
    static OutputFormat for_path(const std::string& path, int bits);

    Container container() const { return container_; }
    // 16, 24 or 32 (32: float); 0 for Ogg Vorbis, which has no sample width.
    int bits() const { return bits_; }
    bool is_float() const { return bits_ == 32; }
    bool is_integer() const { return bits_ == 16 || bits_ == 24; }
    // "WAV", "FLAC", ...; "RF64" for a WAV that needs it.
    std::string name(std::int64_t frames, int channels) const;
    // The libsndfile format code (type and sample format) of a file of this many frames.
    int sndfile_format(std::int64_t frames, int channels) const;
    // "32-bit float", "16-bit", "" for Vorbis.
    std::string sample_text() const;

private:
    OutputFormat(Container container, int bits) : container_(container), bits_(bits) {}
    Container container_;
    int bits_;
};

}  // namespace tsv::cli
