#pragma once
// What the worker or the state thread tells run() about the effect after a program,
// bank or state change: the 55 values, the current program slot and the 16 slot
// names, and which of them run() is to apply and send. Trivially copyable.
#include <cstdint>

#include "lv2/PortIndex.h"

namespace tsv::lv2 {

// Room for a slot name: 24 characters and the terminator.
inline constexpr std::uint32_t kProgramNameCapacity = 25;

struct EngineSnapshot {
    enum Part : std::uint32_t {
        ApplyValues = 1,   // the effect's values changed behind the ports: give them to the component
        SendValues = 2,    // tsv:parameterValues to the UI
        SendProgram = 4,   // patch:Set tsv:program to the UI and the host
        SendNames = 8,     // tsv:programNames to the UI
        ApplyScan = 16,    // with ApplyValues: the scan positions too (a program's own values)
        // A restored state: the host's control ports hold what is to play (the host
        // restores them itself, before or after the state). run() gives every port's
        // present value to the component; an ApplyValues not taken yet is dropped.
        FollowPorts = 32,
    };
    std::uint32_t parts = 0;
    std::int32_t program = 0;
    float values[kParameterCount] = {};
    char names[kProgramCount][kProgramNameCapacity] = {};
};

}  // namespace tsv::lv2
