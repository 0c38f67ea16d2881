#pragma once
// A private temporary file (created with mkstemp, mode 0600) that is removed when
// the object goes. Used to hand texts to the component's file-based bank export
// and import.
#include <string>

namespace tsv::lv2 {

class ScratchFile {
public:
    // Creates the file in the system's temporary folder; ok() tells whether it worked.
    ScratchFile();
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

    bool write(const std::string& text) const;
    bool read(std::string& text) const;

private:
    std::string path_;
};

}  // namespace tsv::lv2
