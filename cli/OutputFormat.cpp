/*
 * Settles the output's file type and sample width from its name and the --bits value, then
 * describes that choice as text or as a libsndfile code. for_path() makes the checks, so the width
 * it stores is 0 for Vorbis, 16 or 24 for FLAC, and 16, 24 or 32 for the other types. Whether a
 * WAV turns into RF64 stays open until name() or sndfile_format() is given the frame and channel
 * counts, because the size depends on them.
 */
#include "cli/OutputFormat.h"

#include <sndfile.h>

#include <cctype>
#include <stdexcept>

#include "cli/WavHeader.h"

namespace tsv::cli {

namespace {

struct Extension {
    const char* text;
    OutputFormat::Container container;
};

// The texts are lower case and have no dot, the form extension_of() returns, because for_path()
// compares them exactly.
constexpr Extension kExtensions[] = {
    {"wav", OutputFormat::Container::Wav},    {"wave", OutputFormat::Container::Wav},
    {"rf64", OutputFormat::Container::Rf64},  {"flac", OutputFormat::Container::Flac},
    {"ogg", OutputFormat::Container::Vorbis}, {"oga", OutputFormat::Container::Vorbis},
    {"aif", OutputFormat::Container::Aiff},   {"aiff", OutputFormat::Container::Aiff},
    {"aifc", OutputFormat::Container::Aiff},  {"w64", OutputFormat::Container::W64},
    {"caf", OutputFormat::Container::Caf},
};

// The text after the last dot of the file's name (not of a folder), lower case; empty
// when there is none.
std::string extension_of(const std::string& path) {
    // The folder part goes first, so the dot in "my.takes/out" does not count as the start of an
    // extension.
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    // A dot at the start belongs to the name, so ".wav" has no extension and becomes a WAV file.
    if (dot == std::string::npos || dot == 0) return {};
    std::string ext = name.substr(dot + 1);
    // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
    // bytes, hence the cast.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

OutputFormat OutputFormat::for_path(const std::string& path, int bits) {
    const std::string ext = extension_of(path);
    Container container = Container::Wav;
    if (!ext.empty()) {
        bool known = false;
        for (const Extension& e : kExtensions) {
            if (ext == e.text) {
                container = e.container;
                known = true;
            }
        }
        if (!known)
            throw std::runtime_error("cannot write '" + path + "': '." + ext +
                                     "' is no audio file type the tool writes (.wav, .flac, .ogg, .aiff, .w64, "
                                     ".caf or .rf64)");
    }
    // The render command's range check lets 20 through, so the exact widths are enforced here.
    if (bits != 0 && bits != 16 && bits != 24 && bits != 32)
        throw std::runtime_error("--bits: '" + std::to_string(bits) + "' must be 16, 24 or 32");
    if (container == Container::Vorbis) {
        if (bits != 0)
            throw std::runtime_error("cannot write '" + path + "' with --bits: Ogg Vorbis has no sample width");
        return OutputFormat(container, 0);
    }
    if (container == Container::Flac) {
        if (bits == 32)
            throw std::runtime_error("cannot write '" + path + "' with 32 bits: FLAC holds at most 24 (--bits 16 or 24)");
        return OutputFormat(container, bits == 0 ? 24 : bits);
    }
    return OutputFormat(container, bits == 0 ? 32 : bits);
}

std::string OutputFormat::name(std::int64_t frames, int channels) const {
    switch (container_) {
        case Container::Wav: return WavHeader::needs_rf64(frames, channels, bits_ / 8) ? "RF64" : "WAV";
        case Container::Rf64: return "RF64";
        case Container::Flac: return "FLAC";
        case Container::Vorbis: return "Ogg Vorbis";
        case Container::Aiff: return "AIFF";
        case Container::W64: return "W64";
        case Container::Caf: return "CAF";
    }
    return "WAV";
}

int OutputFormat::sndfile_format(std::int64_t frames, int channels) const {
    int type = SF_FORMAT_WAV;
    switch (container_) {
        // The tool writes its WAV files itself (WavHeader), with the format chunk's
        // extension size and a fact chunk that libsndfile leaves out for float.
        case Container::Wav:
            type = WavHeader::needs_rf64(frames, channels, bits_ / 8) ? SF_FORMAT_RF64 : SF_FORMAT_WAV;
            break;
        case Container::Rf64: type = SF_FORMAT_RF64; break;
        case Container::Flac: type = SF_FORMAT_FLAC; break;
        // Returns early because Vorbis has width 0, which the choice below would turn into the
        // float sample code.
        case Container::Vorbis: return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
        case Container::Aiff: type = SF_FORMAT_AIFF; break;
        case Container::W64: type = SF_FORMAT_W64; break;
        case Container::Caf: type = SF_FORMAT_CAF; break;
    }
    const int sample = bits_ == 16 ? SF_FORMAT_PCM_16 : bits_ == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT;
    return type | sample;
}

std::string OutputFormat::sample_text() const {
    if (bits_ == 0) return {};
    return bits_ == 32 ? "32-bit float" : std::to_string(bits_) + "-bit";
}

}  // namespace tsv::cli
