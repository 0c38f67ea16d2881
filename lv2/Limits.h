#pragma once
// Sizes of the plug-in's preallocated message buffers.
#include <cstddef>

namespace tsv::lv2 {

// Largest PNG encoding of one bitmap that the plug-in hands to its UI. A 256 x 256
// RGB bitmap encodes to at most about 200 kB; larger images loaded from files fit
// up to this size.
inline constexpr std::size_t kPngCapacity = 1u << 20;

// Room the notification port asks for (rsz:minimumSize): one PNG notification plus
// the patch:Set object around it and a few text messages.
inline constexpr std::size_t kNotifyMinimumSize = kPngCapacity + 8192;

// Longest path accepted in a patch message.
inline constexpr std::size_t kMaxPathLength = 4096;

}  // namespace tsv::lv2
