#pragma once
// Port indices of the Tessivar LV2 plug-in. They are part of every saved session
// (hosts store control values by symbol, some by index), so they never move.
#include <cstdint>

#include "parameters/ParameterEntries.h"

namespace tsv::lv2 {

// Ports 0 ... 54: the effect's parameters, port i for parameter i.
inline constexpr std::uint32_t kParameterCount = vx::kParameterCount;
inline constexpr std::uint32_t kPortInL = 55;
inline constexpr std::uint32_t kPortInR = 56;
inline constexpr std::uint32_t kPortOutL = 57;
inline constexpr std::uint32_t kPortOutR = 58;
inline constexpr std::uint32_t kPortScanL = 59;         // control output: scan position L
inline constexpr std::uint32_t kPortScanR = 60;         // control output: scan position R
inline constexpr std::uint32_t kPortControl = 61;       // atom input: time:Position, patch messages
inline constexpr std::uint32_t kPortNotify = 62;        // atom output: notifications
inline constexpr std::uint32_t kPortCount = 63;
static_assert(kPortInL == kParameterCount, "the audio ports follow the parameter ports");

// The two parameters the effect moves itself while it scans its bitmaps.
inline constexpr std::uint32_t kParamScanL = vx::kLoopIndexL;
inline constexpr std::uint32_t kParamScanR = vx::kLoopIndexR;

// Program slots of the effect, selectable through the tsv:program parameter.
inline constexpr std::uint32_t kProgramCount = 16;

// The plug-in's LV2 release version (even minor and micro: a release).
inline constexpr int kMinorVersion = 2;
inline constexpr int kMicroVersion = 0;

inline constexpr const char* kPluginUri = "urn:vellacor:tessivar";
inline constexpr const char* kUiUri = "urn:vellacor:tessivar#ui";
inline constexpr const char* kPrefix = "urn:vellacor:tessivar#";

}  // namespace tsv::lv2
