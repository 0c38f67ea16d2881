#pragma once
// Files the host tests feed the plug-in: PNG images, WAV files and scratch folders.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tsv::test {

// Writes an 8-bit RGB PNG whose pixel (x, y) is pattern(x, y) = 0xRRGGBB.
void write_png(const std::string& path, int width, int height, std::uint32_t (*pattern)(int x, int y));

// Stereo 32-bit float WAV.
void write_wav(const std::string& path, int rate, const std::vector<float>& left, const std::vector<float>& right);
bool read_wav(const std::string& path, int& rate, std::vector<float>& left, std::vector<float>& right);

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::vector<std::uint8_t> read_bytes(const std::string& path);

// Standard base64 with padding, no line breaks.
std::string base64(const std::vector<std::uint8_t>& bytes);

}  // namespace tsv::test
