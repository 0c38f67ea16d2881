#pragma once
// A MIDI event as the host shell hands it to an effect.

namespace vx {

template <typename I>
struct GenericMidiEvent {
    I delta_frames = 0;   // offset of the event inside the current block
    I status = 0;         // status byte (message type and channel)
    I data1 = 0;          // first data byte
    I data2 = 0;          // second data byte
};

}  // namespace vx
