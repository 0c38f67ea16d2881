#pragma once
// An output that never shows half-written where that can be avoided, and that goes
// where the user sends it where it cannot:
//
// - a regular file, or a name not taken yet: the bytes go to a hidden file beside it
//   (".NAME.tmp-PID-XXXXXX", within NAME_MAX), which commit() renames over NAME. A
//   link at NAME is replaced, never written through. The hidden file is created with
//   the mode the new file keeps, never wider: that of the regular file it replaces
//   (else 0666 less the umask); run as root over another user's file, it also gets
//   that file's owner and group. Without commit() the hidden file is removed and NAME
//   is left as it was. Hidden files of this pattern that a killed writer left (owned
//   by the caller, writer no longer alive, untouched for a while) are removed on the
//   way.
// - "-", or a link that leads to the process's own standard output (/dev/stdout,
//   /dev/fd/1) through links of the caller's or root's only: standard output, written
//   into.
// - a character device or a FIFO (also through a link): written straight into. A FIFO
//   is opened without waiting: one without a reader is refused. The links on the way
//   (the last name's and the folders') must be the caller's or root's, in any folder,
//   checked before and again after the open: another user's link in a folder of theirs
//   would send the bytes into any device.
//
// In a sticky folder that everyone may write to (/tmp), a link or a FIFO owned by
// neither the caller nor the folder's owner is never followed or opened, whatever the
// system's own protected_symlinks and protected_fifos settings: another user may have
// planted it there. The same holds for the links among the folders of NAME.
//
// Refused: folders, block devices, sockets, and a terminal as the output; with
// Accept::RegularFiles also "-", devices and FIFOs (the type is checked when the
// output is opened, so nothing that changes a path beforehand matters). Every error
// is a std::runtime_error "cannot write 'NAME': why", naming NAME as given, never the
// hidden file; a failed system call gives its std::system_error (code: the errno).
//
// A signal handler can remove the hidden files of every OutputFile of the process
// that is still being written: remove_staged_files().
#include <string>
#include <string_view>

struct stat;

namespace tsv::platform {

class OutputFile {
public:
    enum class Accept { AnyOutput, RegularFiles };

    explicit OutputFile(std::string destination, Accept accept = Accept::AnyOutput);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& destination() const { return destination_; }
    // True when the bytes go to a hidden file renamed at commit(); the descriptor is
    // then seekable.
    bool staged() const { return !staged_path_.empty(); }
    // True when the bytes go to the process's standard output.
    bool is_standard_output() const { return standard_output_; }
    int descriptor() const { return fd_; }

    // All of bytes, or an exception.
    void write(std::string_view bytes);
    // Staged: flushes to disk, closes and renames over the destination. Direct:
    // closes (standard output stays open). Nothing is committed twice.
    void commit();

    // Whether destination names the process's standard output ("-", /dev/stdout...).
    static bool names_standard_output(const std::string& destination);
    // Async-signal-safe.
    static void remove_staged_files();
    // Whether some OutputFile of the process has committed a file other than standard
    // output (so that a later failure cannot undo it).
    static bool committed_a_file();

private:
    [[noreturn]] void fail(const std::string& why) const;
    [[noreturn]] void fail_errno(int error) const;
    void refuse_others_links() const;
    bool open_direct();
    void open_staged(const std::string& folder, const std::string& name, const struct stat* replaced);

    std::string destination_;
    std::string staged_path_;
    int slot_ = -1;
    int fd_ = -1;
    bool standard_output_ = false;
    bool committed_ = false;
};

}  // namespace tsv::platform
