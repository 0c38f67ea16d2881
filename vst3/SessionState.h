#pragma once
// The plug-in's saved state as VST3 hosts store it (getState/setState of the processor,
// setComponentState of the controller): what the LV2 plug-in saves (both bitmaps, the
// 16 program slots as steady bank text, the current program) and, since a VST3 host
// restores no parameter values of its own, the 55 parameter values as well.
//
// The form, all integers little-endian (docs/vst3-state.md):
//   "TSV3"            4 bytes
//   version           uint32, 1
//   count             uint32, the number of entries
//   count entries:    uint32 key length, key (ASCII), uint32 value length, value
// Keys of version 1:
//   "parameters"  55 float32, by index
//   "program"     int32, 0 ... 15
//   "names"       the 16 program names, each UTF-8 and NUL-terminated
//   "bank"        the preset bank text of the 16 slots, without times
//   "Bitmap64L", "Bitmap64R"   the bitmaps' texts
// Every key is optional (what is absent stays as it is); keys not known are skipped,
// so a later version may add some. A state of a later version is refused.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "vst3/Ids.h"

namespace tsv::vst3 {

struct SessionState {
    static constexpr std::uint32_t kVersion = 1;
    // Far beyond two bitmaps and a bank of 16 programs with theirs.
    static constexpr std::size_t kMaxSize = 256u << 20;

    std::optional<std::array<float, kParameterCount>> parameters;
    std::optional<std::int32_t> program;
    std::optional<std::array<std::string, kProgramCount>> names;
    std::optional<std::string> bank;
    std::optional<std::string> bitmaps[2];

    std::string encode() const;
    // False, with the reason in error, for bytes that are not such a state; out is
    // then unchanged.
    static bool decode(const std::string& bytes, SessionState& out, std::string& error);
};

}  // namespace tsv::vst3
