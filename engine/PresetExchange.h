#pragma once
// Moves the effect's 16 program slots to and from a preset bank: each slot becomes a
// preset of the process-wide PresetManager (name, the 55 values as "%0.5g" texts under the
// parameters' names, both bitmap texts under "Bitmap L" and "Bitmap R"), and the bank file
// is written from and read into that manager.
//
// An export or import holds the manager's mutex from its first step to its last, so two
// effects of one process never use the manager at the same moment. push_preset_to_rpm and
// fill_preset_from_rpm are the per-slot steps and take no lock of their own.
#include <string>
#include <string_view>

#include "parameters/ParameterEntries.h"
#include "presets/ProgramTessivar.h"

namespace vx {

class EffectTessivar;
class GenericPreset;
class PresetManager;

class PresetExchange {
public:
    static constexpr const char* plugin_version = "1.5";
    static constexpr int name_buffer_size = 80;
    // The longest program name, in bytes, that every way in keeps: a bank import, a
    // session restore and a rename from a host or the editor. A slot itself holds one
    // byte more, so a name cut to this length reads back the same after every reopen.
    static constexpr int name_length_read = 23;

    explicit PresetExchange(EffectTessivar& effect);
    PresetExchange(EffectTessivar& effect, PresetManager& manager);

    // Both throw std::out_of_range for an index outside 0 ... 15.
    // Appends a preset made from slot index to the current bank (a bank "Default" is made
    // when there is none). PresetException "preset bank error" when current_bank names no bank.
    void push_preset_to_rpm(int index);
    // Copies the preset at the same position of the current bank into slot index, when it
    // belongs to this effect: its name (at most 23 bytes, cut where no UTF-8 character is
    // split), every value (the initial value of a new program when the preset has none;
    // "Reverse R" falls back to "Reverse L" for banks that predate it) and each bitmap text
    // that is present, not empty, and base64 text or a default image ("#N"), never a path.
    void fill_preset_from_rpm(int index);
    // As fill_preset_from_rpm, into slot instead of the effect's slot index.
    void fill_preset_into(int index, ProgramTessivar<float, int>& slot);

    // Writes all 16 slots to the bank file at path. The text is built completely before the
    // file is touched and replaces it in one step: on any failure (PresetException
    // "Save failed" or "preset bank error") an existing file is left as it was. What an
    // import would refuse is "Save failed" too: a bitmap text that is a path or longer
    // than any bitmap, or a bank over the size a bank file may have.
    void export_to_xml(const std::string& path);
    // Reads the bank file at path into the slots and applies slot 0. A file that cannot be
    // read or is not a bank is PresetException "Load failed" before any slot changes; the
    // detail starts with the path and names the preset a bad bitmap belongs to.
    void import_from_xml(const std::string& path);

    // The two operations on a text instead of a file.
    std::string export_to_text();
    void import_from_text(std::string_view text);
    // As import_from_text, but of slot 0 only the bitmaps are installed: its values are
    // given in values (as the bank gives them) and left to the caller, which hands them
    // to whatever sets the effect's parameters. Slot 0 is read from the bank into a copy
    // first: while the effect renders, its live slot (slot 0) takes the values that
    // play, so values read back from it would be those instead of the bank's.
    void import_slots_from_text(std::string_view text, float (&values)[kParameterCount]);

private:
    static void check_slot(int index);
    std::string build_text();
    // PresetException "Load failed" when a preset that would fill a slot has a bitmap
    // text that is neither image text nor a default image, or is longer than any bitmap.
    void check_bitmap_texts();
    std::string product_name();
    std::string parameter_name(int index);
    enum class SlotZero { Select, BitmapsOnly };
    // zero_values, when given, receives slot 0's values as the bank gives them.
    void apply_bank(SlotZero slot_zero, float* zero_values = nullptr);

    EffectTessivar& effect;
    PresetManager& manager;
};

}  // namespace vx
