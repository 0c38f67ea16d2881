/*
 * Opens audio files through libsndfile and moves interleaved frames in and out of them, turning a
 * failed open, read, write or close into an exception that names the file. The static functions
 * fill an SF_INFO, open a path or a descriptor and hand the handle to a SoundFile. Both write
 * overloads pass through count_frames first, which holds the running total against frame_limit_;
 * that limit is set only by the two descriptor-based functions, and only for plain WAV. A writer
 * should finish with close(), since the destructor has no way to report a late failure.
 */
#include "cli/SoundFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "cli/WavHeader.h"
#include "platform/files/PlantedLinks.h"

namespace tsv::cli {

SoundFile::SoundFile(std::string path, SNDFILE* file, const SF_INFO& info, bool writable)
    : path_(std::move(path)), file_(file), info_(info), writable_(writable) {}

namespace {

// libsndfile's words for a file it does not open ("System error : No such file or
// directory.", "Format not recognised."), as one short reason: "no such file".
std::string why_not_opened(const std::string& path) {
    // The reason is found by asking the system again after libsndfile has failed, so errno here
    // comes from this stat and not from the failed open. stat follows links, so a link whose
    // target is gone also counts as "no such file".
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        switch (errno) {
            case ENOENT: return "no such file";
            case EACCES: return "permission denied";
            case ENOTDIR: return "a part of the path is not a folder";
            case ELOOP: return "too many levels of links";
            default: return std::strerror(errno);
        }
    }
    if (S_ISDIR(status.st_mode)) return "it is a folder";
    if (::access(path.c_str(), R_OK) != 0) return "permission denied";
    // With no handle to ask, a null argument makes libsndfile return its most recent global error,
    // so no other open may come between the failure and this call.
    std::string text = sf_strerror(nullptr);
    const std::string system = "System error : ";
    if (text.compare(0, system.size(), system) == 0) text.erase(0, system.size());
    while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\n')) text.pop_back();
    // The first letter is left out of the search so that "Format" and "format" both match.
    if (text.find("ormat not recognised") != std::string::npos || text.find("unknown format") != std::string::npos)
        return "not an audio file the tool reads (WAV, FLAC, Ogg, AIFF, ...)";
    // The cast to unsigned char matters because tolower is undefined for negative values, which a
    // plain char can hold for bytes outside ASCII.
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace

SoundFile SoundFile::open_read(const std::string& path) {
    // In a folder like /tmp, what another user planted is not opened: a link to a file
    // only the caller may read, or a FIFO without a writer that would hold the run.
    if (const std::string link = platform::PlantedLinks::in_shared_folder(path); !link.empty())
        throw std::runtime_error("cannot read '" + path + "': " + (link == path ? "it is" : "'" + link + "' is") +
                                 " another user's link in a shared folder (not followed)");
    // lstat looks at the entry itself, while stat on the parent follows links to the real folder,
    // whose status foreign_owner needs. If either call fails the check is skipped, and sf_open
    // below reports what is wrong with the path.
    struct stat entry, folder;
    if (::lstat(path.c_str(), &entry) == 0 && S_ISFIFO(entry.st_mode) &&
        ::stat(platform::PlantedLinks::parent_of(path).c_str(), &folder) == 0 &&
        platform::PlantedLinks::foreign_owner(entry.st_uid, folder))
        throw std::runtime_error("cannot read '" + path + "': it is another user's FIFO in a shared folder (not opened)");
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) throw std::runtime_error("cannot read '" + path + "': " + why_not_opened(path));
    // The handle gets its owner before the sample rate is checked, so the throw below still closes
    // it.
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
    // On failure there is no handle, hence the null argument in the error text. frame_limit_ stays
    // at -1 for files made this way, so count_frames lets any length through.
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) throw std::runtime_error("cannot write '" + path + "': " + sf_strerror(nullptr));
    return SoundFile(path, file, info, true);
}

SoundFile SoundFile::create_float_output(int descriptor, const std::string& name, int sample_rate, int channels,
                                         std::int64_t planned_frames) {
    // The container has to be settled before opening, from the planned length. For stereo float
    // the limit is (4294967295 - 1024) / 8 = 536870783 frames; one more planned frame selects
    // RF64.
    const bool rf64 = WavHeader::needs_rf64(planned_frames, channels);
    SF_INFO info{};
    info.samplerate = sample_rate;
    info.channels = channels;
    info.format = (rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open_fd(descriptor, SFM_WRITE, &info, SF_FALSE);
    if (!file) throw std::runtime_error("cannot write '" + name + "': " + sf_strerror(nullptr));
    SoundFile result(name, file, info, true);
    // The plan may be exceeded, so a plain WAV still gets a hard limit that count_frames enforces
    // on each write.
    if (!rf64) result.frame_limit_ = WavHeader::max_wav_frames(channels);
    return result;
}

SoundFile SoundFile::create_output(int descriptor, const std::string& name, int sample_rate, int channels,
                                   std::int64_t planned_frames, const OutputFormat& format) {
    SF_INFO info{};
    info.samplerate = sample_rate;
    info.channels = channels;
    info.format = format.sndfile_format(planned_frames, channels);
    SNDFILE* file = sf_open_fd(descriptor, SFM_WRITE, &info, SF_FALSE);
    if (!file) throw std::runtime_error("cannot write '" + name + "' as " + format.name(planned_frames, channels) + ": " +
                                        sf_strerror(nullptr));
    SoundFile result(name, file, info, true);
    // The mask drops the sample format and leaves the container type, so RF64 and the other types
    // keep frame_limit_ at -1. The sample width counts: 24-bit stereo takes 6 bytes a frame and
    // gets 715827711 frames, against 536870783 for float.
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV)
        result.frame_limit_ = WavHeader::max_wav_frames(channels, format.bits() / 8);
    if (format.container() == OutputFormat::Container::Vorbis) {
        // libsndfile's default Vorbis quality (0.4) is well below what a render deserves.
        double quality = 0.7;
        // This has to come before the first frame is written, because the encoder is set up with
        // the quality at that point.
        sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    }
    return result;
}

void SoundFile::count_frames(std::int64_t frames) {
    // Subtracting from the limit, rather than adding to written_, keeps the test from overflowing
    // on a huge frame count. With a limit of 1000 and 900 written, 100 more pass and 101 throw,
    // before anything of that block reaches the file.
    if (frame_limit_ >= 0 && frames > frame_limit_ - written_)
        throw std::runtime_error("cannot write '" + path_ + "': longer than a WAV file can hold");
    written_ += frames;
}

void SoundFile::write(const std::int32_t* interleaved, std::int64_t frames) {
    count_frames(frames);
    if (sf_writef_int(file_.get(), interleaved, frames) != frames)
        throw std::runtime_error("cannot write '" + path_ + "': " + sf_strerror(file_.get()));
}

std::int64_t SoundFile::read(float* interleaved, std::int64_t frames) {
    const sf_count_t got = sf_readf_float(file_.get(), interleaved, frames);
    // A short count means either the end of the file or a failure; only the handle's error state
    // tells them apart.
    if (got < frames && sf_error(file_.get()) != SF_ERR_NO_ERROR)
        throw std::runtime_error("cannot read '" + path_ + "': " + sf_strerror(file_.get()));
    return got;
}

void SoundFile::write(const float* interleaved, std::int64_t frames) {
    count_frames(frames);
    if (sf_writef_float(file_.get(), interleaved, frames) != frames)
        throw std::runtime_error("cannot write '" + path_ + "': " + sf_strerror(file_.get()));
}

void SoundFile::close() {
    if (!file_) return;
    if (writable_) sf_write_sync(file_.get());
    // release() gives up ownership first, so neither the destructor nor a second close() closes
    // the handle again. The handle is gone once sf_close returns, so the message is looked up from
    // the status number.
    const int status = sf_close(file_.release());
    if (status != 0) throw std::runtime_error("cannot write '" + path_ + "': " + sf_error_number(status));
}

}  // namespace tsv::cli
