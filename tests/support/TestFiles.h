#pragma once
// Files the host tests feed the plug-in: PNG images and WAV files (and, for the tests that
// include this, the scratch folder they go into).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ScratchFolder.h"

namespace tsv::test {

// Writes an 8-bit RGB PNG whose pixel (x, y) is pattern(x, y) = 0xRRGGBB.
void write_png(const std::string& path, int width, int height, std::uint32_t (*pattern)(int x, int y));

// Stereo 32-bit float WAV.
void write_wav(const std::string& path, int rate, const std::vector<float>& left, const std::vector<float>& right);
bool read_wav(const std::string& path, int& rate, std::vector<float>& left, std::vector<float>& right);

std::vector<std::uint8_t> read_bytes(const std::string& path);

// Standard base64 with padding, no line breaks.
std::string base64(const std::vector<std::uint8_t>& bytes);

}  // namespace tsv::test
