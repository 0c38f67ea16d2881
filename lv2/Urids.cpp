/*
 * Fills the table of numeric ids that stand for URIs, asking the host's map once for each entry.
 * Standard LV2 URIs come from the LV2 headers' macros, the plug-in's own from kPrefix plus a short
 * name. The map call belongs to instantiation; afterwards, code compares the stored integers
 * instead of strings.
 */
#include "lv2/Urids.h"

#include <string>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/log/log.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>
#include <lv2/ui/ui.h>

#include "lv2/PortIndex.h"
#include "plugin/fxtsvrProperties.h"

namespace tsv::lv2 {

// Instantiation.
void Urids::map_all(const LV2_URID_Map* map) {
    // Without a map the ids keep their initial 0, which LV2 reserves as an invalid URID; mapped()
    // detects this through atom_Sequence.
    if (!map) return;
    auto m = [map](const char* uri) { return map->map(map->handle, uri); };
    // The joined string is a temporary that lives until the call returns, so the map function gets
    // a valid pointer during the call.
    auto own = [map](const char* name) { return map->map(map->handle, (std::string(kPrefix) + name).c_str()); };
    atom_Blank = m(LV2_ATOM__Blank);
    atom_Bool = m(LV2_ATOM__Bool);
    atom_Chunk = m(LV2_ATOM__Chunk);
    atom_Double = m(LV2_ATOM__Double);
    atom_Float = m(LV2_ATOM__Float);
    atom_Int = m(LV2_ATOM__Int);
    atom_Long = m(LV2_ATOM__Long);
    atom_Object = m(LV2_ATOM__Object);
    atom_Path = m(LV2_ATOM__Path);
    atom_Sequence = m(LV2_ATOM__Sequence);
    atom_String = m(LV2_ATOM__String);
    atom_Tuple = m(LV2_ATOM__Tuple);
    atom_URID = m(LV2_ATOM__URID);
    atom_Vector = m(LV2_ATOM__Vector);
    atom_eventTransfer = m(LV2_ATOM__eventTransfer);
    bufsz_maxBlockLength = m(LV2_BUF_SIZE__maxBlockLength);
    bufsz_nominalBlockLength = m(LV2_BUF_SIZE__nominalBlockLength);
    log_Error = m(LV2_LOG__Error);
    log_Note = m(LV2_LOG__Note);
    log_Trace = m(LV2_LOG__Trace);
    log_Warning = m(LV2_LOG__Warning);
    patch_Get = m(LV2_PATCH__Get);
    patch_Set = m(LV2_PATCH__Set);
    patch_property = m(LV2_PATCH__property);
    patch_value = m(LV2_PATCH__value);
    time_Position = m(LV2_TIME__Position);
    time_bar = m(LV2_TIME__bar);
    time_barBeat = m(LV2_TIME__barBeat);
    time_beat = m(LV2_TIME__beat);
    time_beatUnit = m(LV2_TIME__beatUnit);
    time_beatsPerBar = m(LV2_TIME__beatsPerBar);
    time_beatsPerMinute = m(LV2_TIME__beatsPerMinute);
    time_speed = m(LV2_TIME__speed);
    // For bitmapL, bitmapR and program, the spelling must equal the tsv: names that TurtleWriter
    // declares as parameters; otherwise a host would send messages under ids that match nothing
    // here.
    tsv_bitmapL = own("bitmapL");
    tsv_bitmapR = own("bitmapR");
    tsv_bitmapOperation = own("bitmapOperation");
    tsv_bitmapSave = own("bitmapSave");
    tsv_bankExport = own("bankExport");
    tsv_bankImport = own("bankImport");
    tsv_bitmapPngL = own("bitmapPngL");
    tsv_bitmapPngR = own("bitmapPngR");
    tsv_message = own("message");
    tsv_parameterValues = own("parameterValues");
    tsv_Notify = own("Notify");
    tsv_program = own("program");
    tsv_programNames = own("programNames");
    tsv_programRename = own("programRename");
    tsv_programStore = own("programStore");
    tsv_factoryPreset = own("factoryPreset");
    ui_scaleFactor = m(LV2_UI__scaleFactor);
    tsv_monitor = own("monitor");
    tsv_filterState = own("filterState");
    tsv_meters = own("meters");
    // These names come from a shared array rather than literals here; element 0 is the left
    // channel and element 1 the right.
    tsv_Bitmap64L = own(kBitmapStateKeys[0]);
    tsv_Bitmap64R = own(kBitmapStateKeys[1]);
    tsv_bank = own("bank");
    tsv_presetName = own("presetName");
}

}  // namespace tsv::lv2
