#pragma once
// A fresh folder under the system's temporary folder, removed with its contents
// when the object goes.
#include <filesystem>
#include <string>
#include <vector>

namespace tsv::test {

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string path(const std::string& name) const { return (root_ / name).string(); }
    const std::filesystem::path& root() const { return root_; }
    // Names of the entries in the folder, hidden ones included, sorted.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path root_;
};

}  // namespace tsv::test
