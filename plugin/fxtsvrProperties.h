#pragma once
// The component's own properties, all in the global scope, element 0, through
// which the editor (or another front end in the same process) reaches the effect.
#include "platform/au/AUTypes.h"

// get: the engine (vx::EffectTessivar*), a pointer of the machine's size
constexpr au::AudioUnitPropertyID kPropertyEffect = 0x10000;
// get: a new platform image of the left / right bitmap (pointer size); the caller releases it
constexpr au::AudioUnitPropertyID kPropertyBitmapLeft = 0x10001;
constexpr au::AudioUnitPropertyID kPropertyBitmapRight = 0x10002;
// set: zero-terminated path text of a PNG file, or "#n" for default image n
constexpr au::AudioUnitPropertyID kPropertyLoadBitmapLeft = 0x10003;
constexpr au::AudioUnitPropertyID kPropertyLoadBitmapRight = 0x10004;
// set: two uint32 values, channel (0 left, else right) and operation code
constexpr au::AudioUnitPropertyID kPropertyBitmapOperation = 0x10005;
// set: zero-terminated path text of a preset bank file
constexpr au::AudioUnitPropertyID kPropertyExportBank = 0x10008;
constexpr au::AudioUnitPropertyID kPropertyImportBank = 0x10009;

// The keys of the two bitmaps' texts in the component's saved state (L, then R); an LV2
// session keeps them under the same names.
constexpr const char* kBitmapStateKeys[2] = {"Bitmap64L", "Bitmap64R"};
