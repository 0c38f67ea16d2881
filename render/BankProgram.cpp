/*
 * Wraps two calls on the effect so that their failures become std::runtime_error with a message
 * fit for the user.
 */
#include "render/BankProgram.h"

#include <new>
#include <stdexcept>

#include "engine/EffectTessivar.h"
#include "presets/PresetException.h"

namespace tsv::render {

void import_bank(vx::EffectTessivar& effect, const std::string& bank_path) {
    try {
        effect.import_from_xml(bank_path);
    } catch (const vx::PresetException& e) {
        std::string why = e.get_detail();
        // The detail may begin with the path, which the message below already names; "a.xml: bad
        // preset" is cut to "bad preset".
        if (why.compare(0, bank_path.size() + 2, bank_path + ": ") == 0) why.erase(0, bank_path.size() + 2);
        throw std::runtime_error("cannot load preset bank '" + bank_path + "': not a readable preset bank file" +
                                 (why.empty() ? std::string() : " (" + why + ")"));
    }
}

void run_bank_program(vx::EffectTessivar& effect, const std::string& bank_path, int program) {
    try {
        effect.set_program(program);
    } catch (const std::bad_alloc&) {
        // std::bad_alloc is a std::exception too, so without this earlier handler running out of
        // memory would be reported as an unreadable image.
        throw;
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot run program " + std::to_string(program) + " of preset bank '" + bank_path +
                                 "': a bitmap of slot " + std::to_string(program) + " is not a readable image (" +
                                 e.what() + ")");
    }
}

}  // namespace tsv::render
