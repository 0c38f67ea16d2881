#pragma once
// A fresh folder under the system's temporary directory for the files a test writes
// (bank files, PNG copies), removed with its contents.
#include <filesystem>
#include <string>

namespace tsv::test {

class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace tsv::test
