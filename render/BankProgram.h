#pragma once
// Importing a preset bank and running one of its program slots, with one-line errors
// that name the bank, and the slot whose bitmaps cannot be installed.
#include <string>

namespace vx {
class EffectTessivar;
}

namespace tsv::render {

// effect.import_from_xml(bank_path); std::runtime_error with the reason (which preset,
// which bitmap) when it fails.
void import_bank(vx::EffectTessivar& effect, const std::string& bank_path);

// effect.set_program(program); std::runtime_error naming bank_path and the slot when it
// fails (a bitmap text of the slot that is no readable image).
void run_bank_program(vx::EffectTessivar& effect, const std::string& bank_path, int program);

}  // namespace tsv::render
