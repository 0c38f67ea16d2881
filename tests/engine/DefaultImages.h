#pragma once
// The default images the engine loads for "#0" and "#1", written into a scratch folder
// that is registered as the plug-in's bundle for the whole test run. Grey levels stay
// strictly between black and white, so every coefficient they give lies inside (-1, 1).
#include <cstdint>

namespace tsv::test {

// The grey level (all three components) of pixel (x, y) of default image `number`.
std::uint8_t default_image_level(int number, unsigned x, unsigned y);

}  // namespace tsv::test
