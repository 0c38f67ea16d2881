#pragma once
// The LV2 presets of the factory programs (presets.ttl in the bundle), made from the bank
// text: each preset holds the 55 control values and both bitmaps exactly as the effect
// plays them after importing the bank and selecting that program, so a host that loads
// the preset and the command line that renders the bank's program hear the same sound.
// The presets carry no program slots (no tsv:bank): loading one keeps the user's slots.
#include <string>

namespace tsv::factory {

class PresetTurtle {
public:
    // Throws std::runtime_error when the bank's presets do not match the factory table
    // (count or names), and the bank's own errors for a text that is not a bank.
    static std::string text(const std::string& bank_text);
};

}  // namespace tsv::factory
