/*
 * Converts between the effect's program slots and a bank text, with the preset manager as the
 * stage in between. An export checks the bitmap texts, fills an emptied manager with one preset
 * per slot and turns it into XML. An import parses the text, rebuilds the manager's bank, copies
 * its presets into the slots by position and then makes slot 0 current or installs just its
 * bitmaps. The manager's banks, current_preset and XML text are shared state, so the export and
 * import entry points lock its mutex, while the per-slot steps and build_text rely on the caller
 * for that.
 */
#include "engine/PresetExchange.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "bitmap/BitmapChannel.h"
#include "bitmap/BitmapText.h"
#include "bitmap/CPngBitmapHelper.h"
#include "bitmap/PngCodec.h"
#include "engine/EffectTessivar.h"
#include "presets/BankFile.h"
#include "presets/PresetException.h"
#include "presets/PresetManager.h"
#include "presets/PresetValueText.h"
#include "presets/Utf8Text.h"

namespace vx {

namespace {


// Older banks carry the right reverse switch under the left one's name.
const char* fallback_name(const std::string& name) { return name == "Reverse R" ? "Reverse L" : nullptr; }

// The bank cap holds the largest bitmaps in all 32 places, with room for the rest.
static_assert(2 * EffectTessivar::program_count * vxfx::PngCodec::max_text_length() + (std::uint64_t(1) << 20) <=
              BankFile::max_size);

// Side 0 is the left one throughout: it goes with kBitmapChannelNames[0] and with true as the
// argument of get_b64BitmapString.
const char* side_name(int side) { return side == 0 ? "left" : "right"; }

}  // namespace

PresetExchange::PresetExchange(EffectTessivar& effect_) : PresetExchange(effect_, PresetManager::instance()) {}

// Only references are kept, so the effect and the manager must outlive this object.
PresetExchange::PresetExchange(EffectTessivar& effect_, PresetManager& manager_) : effect(effect_), manager(manager_) {}

void PresetExchange::check_slot(int index) {
    if (index < 0 || index >= EffectTessivar::program_count)
        throw std::out_of_range("no program slot " + std::to_string(index));
}

std::string PresetExchange::product_name() {
    char buffer[name_buffer_size];
    effect.get_product_name(buffer, sizeof buffer);
    return buffer;
}

// The returned name is the key under which a value is written and later looked up. Renaming a
// parameter therefore makes older banks miss it, unless fallback_name maps the new name to the old
// one.
std::string PresetExchange::parameter_name(int index) {
    char buffer[name_buffer_size];
    effect.get_parameter_name(index, buffer, sizeof buffer);
    return buffer;
}

void PresetExchange::push_preset_to_rpm(int index) {
    check_slot(index);
    const EffectTessivar::Program& slot = effect.program(index);
    auto preset = std::make_unique<GenericPreset>(product_name(), plugin_version, std::string(slot.name));
    preset->tuning_map.clear();
    preset->params[vxfx::kBitmapChannelNames[0]]["base64"] = slot.get_b64BitmapString(true);
    preset->params[vxfx::kBitmapChannelNames[1]]["base64"] = slot.get_b64BitmapString(false);
    for (int p = 0; p < EffectTessivar::parameter_count; ++p)
        preset->params[parameter_name(p)]["value"] = PresetValueText::format(slot.values[p]);

    if (manager.banks.empty()) manager.banks.push_back(std::make_unique<GenericPresetBank>());
    // Checked before the preset is attached: on a throw the unique_ptr frees it and current_preset
    // keeps its former value.
    if (manager.current_bank < 0 || std::size_t(manager.current_bank) >= manager.banks.size() ||
        !manager.banks[std::size_t(manager.current_bank)])
        throw PresetException(PresetException::bank_error);
    // Must come before the move, after which preset.get() would be null. The object itself does
    // not move, so the raw pointer stays valid while the bank owns the preset.
    manager.current_preset = preset.get();
    manager.banks[std::size_t(manager.current_bank)]->presets.push_back(std::move(preset));
}

void PresetExchange::fill_preset_from_rpm(int index) {
    check_slot(index);
    fill_preset_into(index, effect.program(index));
}

void PresetExchange::fill_preset_into(int index, EffectTessivar::Program& slot) {
    check_slot(index);
    const std::string plugin = product_name();
    // With no usable bank the slot is left as it is, whereas push_preset_to_rpm throws in the same
    // case.
    if (manager.current_bank < 0 || std::size_t(manager.current_bank) >= manager.banks.size() ||
        !manager.banks[std::size_t(manager.current_bank)])
        return;
    const GenericPresetBank& bank = *manager.banks[std::size_t(manager.current_bank)];

    const std::size_t count = bank.presets.size();
    const GenericPreset* preset = nullptr;
    // The preset is chosen by position, and the last branch depends on earlier calls, so slots
    // should be filled in ascending order. With 3 presets, slots 0 to 2 take theirs, slot 3 sets
    // current_preset to null, and slots 4 to 15 then find null and stay unchanged.
    if (std::size_t(index) < count) {
        preset = bank.presets[std::size_t(index)].get();
        manager.current_preset = bank.presets[std::size_t(index)].get();
    } else if (std::size_t(index) == count) {
        manager.current_preset = nullptr;
        return;
    } else {
        preset = manager.current_preset;
    }
    if (preset == nullptr || preset->plugin != plugin) return;

    // For example, 22 ASCII bytes followed by a two-byte character are cut to 22 bytes, not 23.
    slot.set_name(preset->name.substr(0, Utf8Text::cut_length(preset->name, name_length_read)).c_str());
    for (int side = 0; side < 2; ++side) {
        const std::string& text = preset->attribute_or_empty(vxfx::kBitmapChannelNames[side], "base64");
        // A missing, empty or unacceptable text leaves the slot's bitmap text alone without an
        // error. In an import, check_bitmap_texts has already thrown for an unacceptable one.
        if (!text.empty() && vxfx::BitmapText::problem(text).empty()) slot.set_b64BitmapString(side == 0, text);
    }
    for (int p = 0; p < EffectTessivar::parameter_count; ++p) {
        if (effect.get_parameter_info(p) == nullptr) continue;
        const std::string name = parameter_name(p);
        const std::string* text = preset->find_attribute(name, "value");
        if (text == nullptr) {
            // A preset with "Reverse L" at 1 and no "Reverse R" thus switches both sides on.
            if (const char* older = fallback_name(name)) text = preset->find_attribute(older, "value");
        }
        // What a preset leaves out keeps the value a new program starts with.
        slot.values[p] = text ? float(PresetValueText::parse(*text)) : EffectTessivar::Program::initial_values[p];
    }
}

// Expects the caller to hold the manager's mutex. The bitmap check runs before manager.clear(), so
// a refused bitmap leaves the manager's contents untouched.
std::string PresetExchange::build_text() {
    // What an import would refuse is not written.
    for (int i = 0; i < EffectTessivar::program_count; ++i)
        for (int side = 0; side < 2; ++side) {
            const std::string text = effect.program(i).get_b64BitmapString(side == 0);
            if (std::string problem = vxfx::BitmapText::problem(text); !problem.empty())
                throw PresetException(PresetException::save_failed, "the " + std::string(side_name(side)) +
                                                                        " bitmap of slot " + std::to_string(i) +
                                                                        " " + problem);
        }
    // Presets of an earlier import or export must go first: an import matches by position, so slot
    // 0 has to become the first preset.
    manager.clear();
    for (int i = 0; i < EffectTessivar::program_count; ++i) push_preset_to_rpm(i);
    manager.build_xml();
    std::string text = manager.document_text();
    // The shift turns bytes into whole MiB for the message, rounding down: 314572800 bytes read as
    // 300.
    if (text.size() > BankFile::max_size)
        throw PresetException(PresetException::save_failed,
                              "the bank would take " + std::to_string(text.size() >> 20) +
                                  " MiB, more than a bank file may hold (256 MiB)");
    manager.xml_text = text;
    return text;
}

std::string PresetExchange::export_to_text() {
    std::scoped_lock lock(manager.mutex);
    return build_text();
}

void PresetExchange::export_to_xml(const std::string& path) {
    std::scoped_lock lock(manager.mutex);
    // The argument is evaluated before write_replacing starts, so an exception from build_text
    // leaves the file untouched.
    BankFile::write_replacing(path, build_text());
}

void PresetExchange::import_from_text(std::string_view text) {
    std::scoped_lock lock(manager.mutex);
    // Parsing comes before the clear, so a text that makes parse_text throw does not cost the
    // manager its present banks.
    manager.parse_text(text);
    manager.clear();
    manager.build_from_xml();
    apply_bank(SlotZero::Select);
}

void PresetExchange::import_slots_from_text(std::string_view text, float (&values)[kParameterCount]) {
    std::scoped_lock lock(manager.mutex);
    manager.parse_text(text);
    manager.clear();
    manager.build_from_xml();
    // Unlike import_from_text, this does not select program 0; the bank's values for slot 0 go out
    // through values.
    apply_bank(SlotZero::BitmapsOnly, values);
}

void PresetExchange::import_from_xml(const std::string& path) {
    // Read outside the try block and before the lock: a read failure passes on unchanged, while a
    // failure to parse or apply gets the path put in front of its detail.
    const std::string text = BankFile::read(path);
    try {
        import_from_text(text);
    } catch (const PresetException& e) {
        throw PresetException(e.message, path + ": " + (e.get_detail().empty() ? "not a preset bank" : e.get_detail()));
    }
}

void PresetExchange::check_bitmap_texts() {
    if (manager.current_bank < 0 || std::size_t(manager.current_bank) >= manager.banks.size() ||
        !manager.banks[std::size_t(manager.current_bank)])
        return;
    const std::string plugin = product_name();
    const auto& presets = manager.banks[std::size_t(manager.current_bank)]->presets;
    // Presets past the sixteenth fill no slot, so they are not checked; neither are null ones or
    // those of another plug-in, which fill_preset_into skips.
    for (std::size_t i = 0; i < presets.size() && i < std::size_t(EffectTessivar::program_count); ++i) {
        if (!presets[i] || presets[i]->plugin != plugin) continue;
        for (int side = 0; side < 2; ++side) {
            const std::string& text = presets[i]->attribute_or_empty(vxfx::kBitmapChannelNames[side], "base64");
            if (text.empty()) continue;
            if (std::string problem = vxfx::BitmapText::problem(text); !problem.empty())
                throw PresetException(PresetException::load_failed, "the " + std::string(side_name(side)) +
                                                                        " bitmap of preset " + std::to_string(i) +
                                                                        " " + problem);
        }
    }
}

// Fills the slots from the manager's bank and applies slot 0 (its bitmaps only, with
// SlotZero::BitmapsOnly). A bitmap text of slot 0 that
// the effect cannot install is replaced by the text of the bitmap the effect is playing, so
// that the effect keeps it; everything else is applied, and then the failure is reported.
void PresetExchange::apply_bank(SlotZero slot_zero, float* zero_values) {
    // Has to run before the first slot is written, so that a bad bitmap text anywhere in the bank
    // rejects the import with the slots unchanged.
    check_bitmap_texts();
    EffectTessivar::Program& live = effect.program(0);
    // Copies, taken before slot 0 is overwritten; they are what a refused bitmap falls back to.
    const std::string playing[2] = {live.get_b64BitmapString(true), live.get_b64BitmapString(false)};

    // Slot 0 is filled in a copy, which then goes into the live slot: the values given
    // out are the bank's even when a render writes the values that play into the live
    // slot meanwhile.
    EffectTessivar::Program zero = live;
    fill_preset_into(0, zero);
    live = zero;
    if (zero_values)
        for (int p = 0; p < EffectTessivar::parameter_count; ++p) zero_values[p] = zero.values[p];
    for (int i = 1; i < EffectTessivar::program_count; ++i) fill_preset_from_rpm(i);

    std::string refused;
    for (int side = 0; side < 2; ++side) {
        const std::string text = live.get_b64BitmapString(side == 0);
        // An unchanged text needs no trial decode.
        if (text == playing[side]) continue;
        const std::string failure = vxfx::BitmapText::trial_decode(text);
        if (failure.empty()) continue;
        // Restoring the former text here, before the bitmaps are installed below, keeps the
        // refused one from being installed.
        live.set_b64BitmapString(side == 0, playing[side]);
        // The separator is added from the second failure on, so two refused sides read as "the
        // left bitmap ...; the right bitmap ...".
        refused += refused.empty() ? "" : "; ";
        refused += "the " + std::string(side_name(side)) + " bitmap of preset 0 " + failure;
    }
    // Select makes program 0 current as a whole; otherwise only its bitmaps are installed and the
    // caller applies the values it received.
    if (slot_zero == SlotZero::Select)
        effect.set_program(0);
    else
        effect.install_program_bitmaps(0);
    // Thrown last, so the rest of the bank is already in place when the caller sees the failure.
    if (!refused.empty()) {
        throw PresetException(PresetException::load_failed,
                              refused + "; the effect keeps the bitmap it had, everything else of the bank was loaded");
    }
}

}  // namespace vx
