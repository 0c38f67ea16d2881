#pragma once
// The URIDs the plug-in and its editor read and write, mapped once at instantiation.
// One list for both sides of the protocol (docs/lv2-protocol.md).
#include <lv2/urid/urid.h>

namespace tsv::lv2 {

struct Urids {
    LV2_URID atom_Blank = 0;
    LV2_URID atom_Bool = 0;
    LV2_URID atom_Chunk = 0;
    LV2_URID atom_Double = 0;
    LV2_URID atom_Float = 0;
    LV2_URID atom_Int = 0;
    LV2_URID atom_Long = 0;
    LV2_URID atom_Object = 0;
    LV2_URID atom_Path = 0;
    LV2_URID atom_Sequence = 0;
    LV2_URID atom_String = 0;
    LV2_URID atom_Tuple = 0;
    LV2_URID atom_URID = 0;
    LV2_URID atom_Vector = 0;
    LV2_URID atom_eventTransfer = 0;
    LV2_URID bufsz_maxBlockLength = 0;
    LV2_URID bufsz_nominalBlockLength = 0;
    LV2_URID log_Error = 0;
    LV2_URID log_Note = 0;
    LV2_URID log_Trace = 0;
    LV2_URID log_Warning = 0;
    LV2_URID patch_Get = 0;
    LV2_URID patch_Set = 0;
    LV2_URID patch_property = 0;
    LV2_URID patch_value = 0;
    LV2_URID time_Position = 0;
    LV2_URID time_bar = 0;
    LV2_URID time_barBeat = 0;
    LV2_URID time_beat = 0;
    LV2_URID time_beatUnit = 0;
    LV2_URID time_beatsPerBar = 0;
    LV2_URID time_beatsPerMinute = 0;
    LV2_URID time_speed = 0;
    LV2_URID tsv_bitmapL = 0;
    LV2_URID tsv_bitmapR = 0;
    LV2_URID tsv_bitmapOperation = 0;
    LV2_URID tsv_bitmapSave = 0;
    LV2_URID tsv_bankExport = 0;
    LV2_URID tsv_bankImport = 0;
    LV2_URID tsv_bitmapPngL = 0;
    LV2_URID tsv_bitmapPngR = 0;
    LV2_URID tsv_message = 0;
    LV2_URID tsv_parameterValues = 0;
    LV2_URID tsv_Notify = 0;          // object type of the notifications meant for the editor only
    LV2_URID tsv_program = 0;         // parameter and state key: the current program slot
    LV2_URID tsv_programNames = 0;
    LV2_URID tsv_programRename = 0;
    LV2_URID tsv_programStore = 0;
    LV2_URID tsv_factoryPreset = 0;   // from the UI: a factory preset (atom:Int) becomes the live sound
    LV2_URID ui_scaleFactor = 0;          // the editor's option (ui:scaleFactor)
    LV2_URID tsv_monitor = 0;         // from the UI: it listens to the two below (or stops)
    LV2_URID tsv_filterState = 0;     // the loop filters' current coefficients
    LV2_URID tsv_meters = 0;          // peaks of input, wet signal and output
    // State keys.
    LV2_URID tsv_Bitmap64L = 0;
    LV2_URID tsv_Bitmap64R = 0;
    LV2_URID tsv_bank = 0;
    LV2_URID tsv_presetName = 0;      // state key of a preset: the name the live slot takes

    // Instantiation: maps every URI with the host's map; leaves all zero when map is null.
    void map_all(const LV2_URID_Map* map);
    // Any thread: whether the host's map was there.
    bool mapped() const { return atom_Sequence != 0; }
};

}  // namespace tsv::lv2
