#pragma once
// A fresh folder under the system's temporary folder for the files one test writes,
// removed with everything in it when the object goes. Every test suite uses this one.
//
//   tsv::test::ScratchFolder dir;
//   const std::string bank = dir.write("bank.xml", text);   // its path
//   dir.script("launcher", "echo \"$1\" >> out\n");          // an executable sh script
//   EXPECT_EQ(dir.read("out"), "...");
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace tsv::test {

// The bytes of the file at path; empty when it cannot be read.
inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the file at path with bytes.
inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class ScratchFolder {
public:
    // std::runtime_error when no folder can be made.
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tsv-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a scratch folder");
        root_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // The path of name inside the folder.
    std::string file(const std::string& name) const { return (root_ / name).string(); }

    // Writes name with bytes; its path.
    std::string write(const std::string& name, const std::string& bytes) const {
        write_file(file(name), bytes);
        return file(name);
    }
    // The bytes of name; empty when there is no such file.
    std::string read(const std::string& name) const { return read_file(file(name)); }
    // A shell script that the code under test runs as a program; its path.
    std::string script(const std::string& name, const std::string& body) const {
        const std::string path = write(name, "#!/bin/sh\n" + body);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }
    // The names of the entries in the folder, hidden ones included, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(root_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path root_;
};

}  // namespace tsv::test
