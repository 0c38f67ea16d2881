#pragma once
// An output file that appears only once it is complete. The data is written to a
// temporary file in the destination's folder (so the final rename stays on one
// file system); commit() renames it over the destination. If the object is
// destroyed without commit() (an error on the way), the temporary file is removed
// and the destination is left as it was.
#include <string>

namespace tsv::cli {

class StagedOutputFile {
public:
    // Reserves the temporary file; throws std::runtime_error if the folder is not writable.
    explicit StagedOutputFile(std::string destination);
    ~StagedOutputFile();
    StagedOutputFile(const StagedOutputFile&) = delete;
    StagedOutputFile& operator=(const StagedOutputFile&) = delete;

    // Where to write the data.
    const std::string& temporary_path() const { return temporary_; }
    const std::string& destination() const { return destination_; }
    void commit();

private:
    std::string destination_;
    std::string temporary_;
    bool committed_ = false;
};

}  // namespace tsv::cli
