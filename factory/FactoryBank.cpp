/*
 * Builds the bank's text by running each program through a real effect and exporting the result.
 * The table's size and names are checked first; then apply sets up each entry as the live program
 * in slot 0, from where it is copied to the entry's own slot. Last, the slots are exported and the
 * time stamps replaced. A failed check throws, so a partial bank is not returned.
 */
#include "factory/FactoryBank.h"

#include <set>
#include <stdexcept>

#include "engine/EffectTessivar.h"
#include "engine/PresetExchange.h"
#include "factory/FactoryPrograms.h"
#include "presets/PresetManager.h"
#include "presets/PresetValueText.h"

namespace tsv::factory {
namespace {

[[noreturn]] void refuse(const FactoryProgram& program, const std::string& why) {
    throw std::runtime_error("factory program \"" + std::string(program.name) + "\": " + why);
}

// The set keeps views, not copies, so the names must outlive it; here they belong to the constant
// program table.
void check_name(const FactoryProgram& program, std::set<std::string_view>& names) {
    if (program.name.empty() || program.name.size() > FactoryPrograms::max_name_length)
        refuse(program, "a name has 1 to " + std::to_string(FactoryPrograms::max_name_length) + " characters");
    if (!names.insert(program.name).second) refuse(program, "the name is used twice");
}

// Makes the program live on the effect (slot 0 follows every change).
void apply(vx::EffectTessivar& fx, const FactoryProgram& program, const std::filesystem::path& resource_dir) {
    // Starts from the defaults, because the live program still holds the values of the program
    // made before this one.
    const vx::EffectTessivar::Program fresh;
    for (int p = 0; p < vx::EffectTessivar::parameter_count; ++p) fx.set_parameter(p, fresh.values[p]);
    for (const Setting& s : program.settings) {
        const std::string name(s.parameter);
        const int index = fx.get_parameter_index_for(name.c_str());
        if (index < 0) refuse(program, "no parameter \"" + name + "\"");
        // A value that needs more digits, such as 0.123456, comes back changed from its text and
        // is refused rather than stored slightly off.
        if (float(vx::PresetValueText::parse(vx::PresetValueText::format(s.value))) != s.value)
            refuse(program, name + " has more than five significant digits");
        fx.set_parameter(index, s.value);
        // Reading the value back shows whether the setter altered it.
        if (fx.get_parameter(index) != s.value) refuse(program, name + " is out of its range");
    }
    for (int channel = 0; channel < 2; ++channel) {
        const std::string_view source = channel == 0 ? program.bitmap_left : program.bitmap_right;
        const std::string path =
            !source.empty() && source[0] == '#' ? std::string(source) : (resource_dir / source).string();
        fx.set_bitmap_path(path.c_str(), channel);
    }
}

}  // namespace

std::string FactoryBank::text(const std::filesystem::path& resource_dir) {
    const auto& programs = FactoryPrograms::all();
    if (programs.size() != std::size_t(vx::EffectTessivar::program_count))
        throw std::runtime_error("the factory table holds " + std::to_string(programs.size()) + " programs, the bank " +
                                 std::to_string(vx::EffectTessivar::program_count));
    std::set<std::string_view> names;
    for (const FactoryProgram& program : programs) check_name(program, names);

    vx::EffectTessivar fx;
    fx.set_sample_rate(44100);
    fx.init(2);
    // Slot 0 is the live one: make each program there and copy it to its slot, the
    // first program last so that it stays in slot 0.
    for (int i = vx::EffectTessivar::program_count - 1; i >= 0; --i) {
        const FactoryProgram& program = programs[std::size_t(i)];
        apply(fx, program, resource_dir);
        vx::EffectTessivar::Program& live = fx.program(0);
        vx::EffectTessivar::Program& slot = fx.program(i);
        // For i = 0 slot and live are the same program, so these copies go onto themselves.
        for (int p = 0; p < vx::EffectTessivar::parameter_count; ++p) slot.values[p] = float(live.values[p]);
        slot.set_b64BitmapString(true, live.get_b64BitmapString(true));
        slot.set_b64BitmapString(false, live.get_b64BitmapString(false));
        slot.set_name(std::string(program.name).c_str());
    }

    vx::PresetManager manager;
    vx::PresetExchange(fx, manager).export_to_text();
    // Must come before build_xml, so that the document is made with the fixed text. Empty preset
    // places are skipped.
    for (auto& bank : manager.banks) {
        bank->set_modified(modified);
        for (auto& preset : bank->presets)
            if (preset) preset->set_modified(modified);
    }
    manager.build_xml();
    return manager.document_text();
}

}  // namespace tsv::factory
