#include "cli/SoundFile.h"

#include <stdexcept>

#include "cli/WavHeader.h"

namespace tsv::cli {

SoundFile::SoundFile(std::string path, SNDFILE* file, const SF_INFO& info, bool writable)
    : path_(std::move(path)), file_(file), info_(info), writable_(writable) {}

SoundFile SoundFile::open_read(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) throw std::runtime_error("cannot read '" + path + "': " + sf_strerror(nullptr));
    SoundFile result(path, file, info, false);
    if (info.samplerate <= 0) throw std::runtime_error("cannot read '" + path + "': invalid sample rate");
    return result;
}

SoundFile SoundFile::create_float_wav(const std::string& path, int sample_rate, int channels) {
    return create(path, sample_rate, channels, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
}

SoundFile SoundFile::create(const std::string& path, int sample_rate, int channels, int format) {
    SF_INFO info{};
    info.samplerate = sample_rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) throw std::runtime_error("cannot write '" + path + "': " + sf_strerror(nullptr));
    return SoundFile(path, file, info, true);
}

SoundFile SoundFile::create_float_output(int descriptor, const std::string& name, int sample_rate, int channels,
                                         std::int64_t planned_frames) {
    const bool rf64 = WavHeader::needs_rf64(planned_frames, channels);
    SF_INFO info{};
    info.samplerate = sample_rate;
    info.channels = channels;
    info.format = (rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open_fd(descriptor, SFM_WRITE, &info, SF_FALSE);
    if (!file) throw std::runtime_error("cannot write '" + name + "': " + sf_strerror(nullptr));
    SoundFile result(name, file, info, true);
    if (!rf64) result.frame_limit_ = WavHeader::max_wav_frames(channels);
    return result;
}

std::int64_t SoundFile::read(float* interleaved, std::int64_t frames) {
    const sf_count_t got = sf_readf_float(file_.get(), interleaved, frames);
    if (got < frames && sf_error(file_.get()) != SF_ERR_NO_ERROR)
        throw std::runtime_error("cannot read '" + path_ + "': " + sf_strerror(file_.get()));
    return got;
}

void SoundFile::write(const float* interleaved, std::int64_t frames) {
    if (frame_limit_ >= 0 && frames > frame_limit_ - written_)
        throw std::runtime_error("cannot write '" + path_ + "': longer than a WAV file can hold");
    written_ += frames;
    if (sf_writef_float(file_.get(), interleaved, frames) != frames)
        throw std::runtime_error("cannot write '" + path_ + "': " + sf_strerror(file_.get()));
}

void SoundFile::close() {
    if (!file_) return;
    if (writable_) sf_write_sync(file_.get());
    const int status = sf_close(file_.release());
    if (status != 0) throw std::runtime_error("cannot write '" + path_ + "': " + sf_error_number(status));
}

}  // namespace tsv::cli
