#pragma once
// What a render sets up before the first block: the stream, the host's tempo and
// the effect's state (a preset bank and program, the two bitmaps, parameter values).
// The steps are applied in this order: bank, program, bitmaps, parameters.
#include <optional>
#include <string>
#include <vector>

namespace tsv::render {

struct EffectSetup {
    int sample_rate = 44100;
    int max_block = 512;                        // largest block a render call carries
    double tempo = 120.0;                       // beats per minute reported by the host
    std::optional<std::string> bank_path;       // preset bank file, imported into all 16 slots
    std::optional<int> program;                 // slot applied after the import
    std::optional<std::string> bitmap_left;     // PNG path or "#N" default image
    std::optional<std::string> bitmap_right;
    std::vector<std::string> parameter_texts;   // NAME=VALUE / INDEX=VALUE, see ParameterArguments.h
};

}  // namespace tsv::render
