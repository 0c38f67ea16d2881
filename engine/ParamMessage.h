#pragma once
// A parameter change that an effect derives from incoming MIDI.

namespace vx {

template <typename I>
struct ParamMessage {
    I index = 0;          // parameter index
    float value = 0.0f;   // new plain value
    I delta_frames = 0;   // offset inside the current block
};

}  // namespace vx
