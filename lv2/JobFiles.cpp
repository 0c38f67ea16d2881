/*
 * Reads and writes the files of the worker's bitmap and bank jobs and reports file failures as an
 * Outcome whose message names the path. read_input() chooses by job kind: a bitmap is checked for
 * its PNG signature, decoded and encoded again as base64 text, a bank is taken as it is, and for a
 * save or an export only the target is tested. write_output() later puts the finished bytes in
 * place through write_replacing(). Nothing is kept between the two calls, so the data string
 * belongs to the caller.
 */
#include "lv2/JobFiles.h"

#include <new>

#include "bitmap/BitmapChannel.h"
#include "bitmap/Base64.h"
#include "bitmap/PngCodec.h"
#include "platform/files/RegularFile.h"
#include "presets/BankFile.h"
#include "presets/PresetException.h"

namespace tsv::lv2 {
namespace {

using platform::RegularFile;

using vxfx::bitmap_channel_name;

// Worker.
bool has_png_signature(const std::string& bytes) {
    static const char signature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    // A file shorter than the signature, an empty one included, fails on the length alone.
    return bytes.size() >= sizeof signature && bytes.compare(0, sizeof signature, signature, sizeof signature) == 0;
}

// Worker.
Outcome read_bitmap(int channel, const std::string& path, std::string& text) {
    const std::string prefix = std::string(bitmap_channel_name(channel)) + ": cannot load " + path + ": ";
    std::string bytes;
    try {
        bytes = RegularFile::read(path, vxfx::PngCodec::max_file_bytes);
    } catch (const RegularFile::Error& e) {
        return failed(prefix + e.what());
    } catch (const std::bad_alloc&) {
        return failed(prefix + "out of memory");
    }
    // Tested before decoding, so that a file of another kind gets its own plain message and never
    // reaches the decoder.
    if (!has_png_signature(bytes)) return failed(prefix + "not a PNG image");
    try {
        // The text that loading the file would leave in the program slot: the image
        // as the effect writes it.
        const auto image = vxfx::PngCodec::read_bytes(bytes);
        // Reached only once the image has decoded: after a failed read or decode the caller's text
        // is still what it was.
        text.clear();
        base64::encode(vxfx::PngCodec::encode(*image), text, false);
    } catch (const std::bad_alloc&) {
        // bad_alloc is itself a std::exception, so its handler must stand first; otherwise a lack
        // of memory would be reported as an unreadable image.
        return failed(prefix + "out of memory");
    } catch (const std::exception& e) {
        return failed(prefix + "not a readable PNG image (" + e.what() + ")");
    }
    return done();
}

// Worker.
Outcome write_replacing(const std::string& path, const std::string& bytes, const std::string& what) {
    try {
        // Regular files only, checked as the file is opened: a path that became a FIFO
        // since read_input() looked must not hold the worker.
        vx::BankFile::write_replacing(path, bytes, true);
    } catch (const vx::PresetException& e) {
        // The detail names the path already ("cannot write 'PATH': why"): the reason only.
        std::string why = e.get_detail();
        // For the path /a/b.png, a detail of "cannot write '/a/b.png': disk full" is cut to "disk
        // full", and the message names the path once. A detail that starts differently is kept
        // whole.
        const std::string named = "cannot write '" + path + "': ";
        if (why.compare(0, named.size(), named) == 0) why.erase(0, named.size());
        return failed("Cannot write " + what + " " + path + ": " + why);
    } catch (const std::bad_alloc&) {
        return failed("Cannot write " + what + " " + path + ": out of memory");
    }
    return done();
}

}  // namespace

// Worker.
Outcome JobFiles::read_input(const JobView& job, std::string& data) {
    const std::string path(job.text);
    switch (job.header.kind) {
        case JobKind::LoadBitmap:
            return read_bitmap(job.header.channel, path, data);
        case JobKind::ImportBank:
            return guarded("Cannot read the preset bank " + path, [&] {
                try {
                    data = RegularFile::read(path, vx::BankFile::max_size);
                } catch (const RegularFile::Error& e) {
                    return failed("Cannot read the preset bank " + path + ": it " + e.what());
                }
                return done();
            });
        case JobKind::SaveBitmap:
            // Only an early refusal, before the job's work is done; data is left alone here. An
            // empty reason means that the target can be replaced.
            if (std::string why = RegularFile::why_not_replaceable(path); !why.empty())
                return failed(std::string(bitmap_channel_name(job.header.channel)) + ": cannot write " + path + ": it " + why);
            return done();
        case JobKind::ExportBank:
            if (std::string why = RegularFile::why_not_replaceable(path); !why.empty())
                return failed("Cannot write the preset bank " + path + ": it " + why);
            return done();
        default:
            return done();
    }
}

// Worker.
Outcome JobFiles::write_output(const JobView& job, const std::string& data) {
    const std::string path(job.text);
    switch (job.header.kind) {
        case JobKind::SaveBitmap: {
            const Outcome outcome = write_replacing(path, data, "the bitmap");
            // The shared message does not say which channel was being saved, so it is put in front
            // here; the bank's message needs no such addition.
            if (!outcome.ok) return failed(std::string(bitmap_channel_name(job.header.channel)) + ": " + outcome.message);
            return done(std::string(bitmap_channel_name(job.header.channel)) + " saved to " + path);
        }
        case JobKind::ExportBank: {
            const Outcome outcome = write_replacing(path, data, "the preset bank");
            if (!outcome.ok) return outcome;
            return done("Preset bank exported to " + path);
        }
        default:
            return done();
    }
}

}  // namespace tsv::lv2
