#pragma once
// What the worker or the state thread asks run() to tell the UI and the host after a
// program, bank or state change, or a patch:Get: the notifications asked for so far,
// each counted, with the program slot and the slot names they show. The counts only
// grow, so the newest handover holds every request of the older ones: run() sends a
// notification while its count is ahead of the one it last sent. Trivially copyable.
#include <cstdint>

#include "lv2/PortIndex.h"

namespace tsv::lv2 {

// Room for a slot name: a slot holds up to 24 bytes and the terminator.
inline constexpr std::uint32_t kProgramNameCapacity = 25;

// The notifications, as bits of a request (JobKind::SendCurrentState) and as indices of
// NoticesToSend::asked by their position.
enum class Notice : std::uint32_t {
    Values = 1,    // tsv:parameterValues to the UI: the values the component renders with
    Program = 2,   // patch:Set tsv:program to the UI and the host
    Names = 4,     // tsv:programNames to the UI
};
inline constexpr Notice kNotices[] = {Notice::Values, Notice::Program, Notice::Names};
inline constexpr int kNoticeKinds = 3;

inline constexpr std::uint32_t operator|(Notice a, Notice b) {
    return static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b);
}
inline constexpr std::uint32_t operator|(std::uint32_t a, Notice b) { return a | static_cast<std::uint32_t>(b); }
inline constexpr bool asks_for(std::uint32_t notices, Notice notice) {
    return (notices & static_cast<std::uint32_t>(notice)) != 0;
}

struct NoticesToSend {
    std::uint32_t asked[kNoticeKinds] = {};  // by the position of the notice in kNotices
    std::int32_t program = 0;
    char names[kProgramCount][kProgramNameCapacity] = {};
};

}  // namespace tsv::lv2
