#pragma once
// Port indices of the Tessivar LV2 plug-in. They are part of every saved session
// (hosts store control values by symbol, some by index), so they never move.
#include <cstdint>

namespace tsv::lv2 {

inline constexpr std::uint32_t kParameterCount = 55;   // ports 0 ... 54: the effect's parameters
inline constexpr std::uint32_t kPortInL = 55;
inline constexpr std::uint32_t kPortInR = 56;
inline constexpr std::uint32_t kPortOutL = 57;
inline constexpr std::uint32_t kPortOutR = 58;
inline constexpr std::uint32_t kPortScanL = 59;         // control output: scan position L
inline constexpr std::uint32_t kPortScanR = 60;         // control output: scan position R
inline constexpr std::uint32_t kPortControl = 61;       // atom input: time:Position, patch messages
inline constexpr std::uint32_t kPortNotify = 62;        // atom output: notifications
inline constexpr std::uint32_t kPortCount = 63;

// The two parameters the effect moves itself while it scans its bitmaps.
inline constexpr std::uint32_t kParamScanL = 32;
inline constexpr std::uint32_t kParamScanR = 37;

// Program slots of the effect, selectable through the tsv:program parameter.
inline constexpr std::uint32_t kProgramCount = 16;

// The plug-in's LV2 release version (even minor and micro: a release).
inline constexpr int kMinorVersion = 2;
inline constexpr int kMicroVersion = 0;

inline constexpr const char* kPluginUri = "urn:vellacor:tessivar";
inline constexpr const char* kUiUri = "urn:vellacor:tessivar#ui";
inline constexpr const char* kPrefix = "urn:vellacor:tessivar#";

}  // namespace tsv::lv2
