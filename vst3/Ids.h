#pragma once
// The identities of the VST3 plug-in: its two classes, the parameter that selects a
// program, the program list, and the messages between controller and processor
// (docs/vst3.md).
#include <cstdint>

#include "parameters/ParameterEntries.h"
#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/vsttypes.h"

namespace tsv::vst3 {

// The class identifiers never change: hosts store them in every session.
inline const Steinberg::FUID kProcessorUid(0x5473764Cu, 0x56335072u, 0x6F632E54u, 0x65737369u);
inline const Steinberg::FUID kControllerUid(0x5473764Cu, 0x56334374u, 0x6C2E5465u, 0x73736976u);

inline constexpr const char* kPluginName = "Tessivar";
inline constexpr const char* kVendor = "Vellacor";
inline constexpr const char* kVendorUrl = "";
inline constexpr const char* kVendorEmail = "";
inline constexpr const char* kCategory = "Fx|Delay";

// Parameters 0 ... 54 are the effect's, by index; the program selection follows them.
inline constexpr std::uint32_t kParameterCount = vx::kParameterCount;
inline constexpr Steinberg::Vst::ParamID kProgramParameterId = kParameterCount;
inline constexpr Steinberg::Vst::ProgramListID kProgramListId = 1;
inline constexpr std::int32_t kProgramCount = 16;

// Messages (IMessage ids and their attributes).
namespace message {
// controller -> processor: "channel" (int 0/1), "path" (UTF-8 binary)
inline constexpr const char* kLoadBitmap = "tsv.loadBitmap";
// controller -> processor: "path" (UTF-8 binary)
inline constexpr const char* kImportBank = "tsv.importBank";
inline constexpr const char* kExportBank = "tsv.exportBank";
// controller -> processor: "index" (int), position in the bundle's factory bank
inline constexpr const char* kFactoryPreset = "tsv.factoryPreset";
// controller -> processor: "index" (int, 0 ... 15), "name" (UTF-8 binary)
inline constexpr const char* kRenameProgram = "tsv.renameProgram";
// controller -> processor: "channel" (int 0/1), "code" (int, a bitmap operation)
inline constexpr const char* kBitmapOperation = "tsv.bitmapOperation";
// controller -> processor: "channel" (int 0/1), "path" (UTF-8 binary): the bitmap as PNG
inline constexpr const char* kSaveBitmap = "tsv.saveBitmap";
// controller -> processor: "index" (int, 0 ... 15): receives the live sound
inline constexpr const char* kStoreProgram = "tsv.storeProgram";
// controller -> processor, the editor's poll: "on" (int: 1 the editor listens, 0 it
// stops), "all" (int: 1 answers with the bitmaps, names and message even when not new).
// The processor answers at once with the messages below that are due.
inline constexpr const char* kMonitor = "tsv.monitor";
// processor -> controller: "state", "meters", "scan" (binary, native floats): the
// filter pictures' lattices, the peaks and the scan positions (lv2/FilterMonitor.h)
inline constexpr const char* kMonitorFrame = "tsv.monitorFrame";
// processor -> controller: "channel" (int 0/1), "png" (binary): a bitmap as it is now
inline constexpr const char* kBitmap = "tsv.bitmap";
// processor -> controller: "names" (binary): the 16 program names, each ended by a zero byte
inline constexpr const char* kProgramNames = "tsv.programNames";
// processor -> controller: "text" (UTF-8 binary): the outcome of the last job in words
inline constexpr const char* kText = "tsv.text";
}  // namespace message

}  // namespace tsv::vst3
