/*
 * Gives a test files of its own on disk: the constructor claims a randomly numbered directory, the
 * helpers build paths and write files inside it, and the destructor deletes it.
 */
#pragma once
// A fresh folder under the system's temporary directory, removed with its contents.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace tsv::test {

class TempFolder {
public:
    TempFolder() {
        std::random_device device;
        const auto base = std::filesystem::temp_directory_path();
        for (;;) {
            path_ = base / ("tsv-bitmap-" + std::to_string(device()));
            // Returns false if the name is taken, and another number is tried.
            if (std::filesystem::create_directory(path_)) break;
        }
    }
    ~TempFolder() {
        // With an error code, failed removal does not throw from the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the same folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

    std::string write(const std::string& name, const std::string& bytes) const {
        const auto target = file(name);
        std::ofstream(target, std::ios::binary) << bytes;
        return target;
    }

private:
    std::filesystem::path path_;
};

}  // namespace tsv::test
