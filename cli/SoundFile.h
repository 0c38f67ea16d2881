#pragma once
// An open libsndfile handle. Owns the SNDFILE* and closes it on destruction;
// every failure is a std::runtime_error with a one-line message naming the file.
#include <cstdint>
#include <memory>
#include <string>

#include <sndfile.h>

#include "cli/OutputFormat.h"

namespace tsv::cli {

class SoundFile {
public:
    // Opens an existing audio file (any format libsndfile reads: WAV, FLAC, AIFF...).
    static SoundFile open_read(const std::string& path);
    // Creates (or truncates) a file; format is a libsndfile format code such as
    // SF_FORMAT_FLAC | SF_FORMAT_PCM_16.
    static SoundFile create(const std::string& path, int sample_rate, int channels, int format);
    // Creates (or truncates) a 32-bit float WAV file.
    static SoundFile create_float_wav(const std::string& path, int sample_rate, int channels);
    // A 32-bit float file written into an open, seekable descriptor (not closed here), for
    // an output that will hold `planned_frames`: WAV, or RF64 when WAV cannot hold that
    // many (WavHeader). Messages name `name`. Writing more than a WAV holds is an error,
    // never a file with wrapped size fields.
    static SoundFile create_float_output(int descriptor, const std::string& name, int sample_rate, int channels,
                                         std::int64_t planned_frames);
    // The same in the file type and sample format given (OutputFormat::sndfile_format);
    // a WAV is limited to what its size fields hold as above.
    static SoundFile create_output(int descriptor, const std::string& name, int sample_rate, int channels,
                                   std::int64_t planned_frames, const OutputFormat& format);

    const std::string& path() const { return path_; }
    int sample_rate() const { return info_.samplerate; }
    int channels() const { return info_.channels; }
    std::int64_t frames() const { return info_.frames; }
    int format() const { return info_.format; }  // libsndfile format code

    // Reads up to `frames` interleaved frames; returns the number read (0 at the end).
    std::int64_t read(float* interleaved, std::int64_t frames);
    // Writes `frames` interleaved frames; all of them or an exception.
    void write(const float* interleaved, std::int64_t frames);
    // The same with integer samples, left-justified in 32 bits (TriangularDither).
    void write(const std::int32_t* interleaved, std::int64_t frames);
    // Flushes and closes; reports a failure that closing would otherwise hide.
    void close();

private:
    struct Closer {
        void operator()(SNDFILE* file) const { sf_close(file); }
    };

    SoundFile(std::string path, SNDFILE* file, const SF_INFO& info, bool writable);
    void count_frames(std::int64_t frames);

    std::string path_;
    std::unique_ptr<SNDFILE, Closer> file_;
    SF_INFO info_{};
    bool writable_ = false;
    std::int64_t written_ = 0;
    std::int64_t frame_limit_ = -1;  // -1: no limit
};

}  // namespace tsv::cli
