#pragma once
// Where the notifications are written: the events of the notify port (patch:Set of a
// property the host and the UI read, tsv:Notify for what only the editor reads), each
// an object with patch:property and patch:value. Every write checks the room left first
// and writes nothing when it does not fit, so the caller can try again next cycle.
//
// Audio thread only: no allocation, no lock, no system call.
#include <cstddef>
#include <cstdint>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/urid/urid.h>

#include "lv2/NoticesToSend.h"
#include "lv2/PortIndex.h"
#include "lv2/Urids.h"

namespace tsv::lv2 {

class NotificationWriter {
public:
    // Instantiation: the URIDs are mapped before begin() is first called.
    explicit NotificationWriter(const Urids& urids) : urids_(urids) {}
    // Instantiation: the host's map, for the forge; without one nothing is ever written.
    void init(const LV2_URID_Map* map);

    // Audio thread: starts the cycle's sequence in the notify port (null: no port).
    void begin(LV2_Atom_Sequence* notify);
    // Audio thread: closes the sequence begin() started.
    void finish();
    // Audio thread: whether this cycle's sequence is open.
    bool active() const { return active_; }
    // Audio thread: whether a notification of a value of bytes fits in what is left.
    bool room_for(std::size_t bytes) const;
    // Audio thread: whether the host's buffer could hold a value of bytes when empty.
    bool could_ever_hold(std::size_t bytes) const { return forge_.size >= bytes + 256; }

    // Audio thread: each writes one notification, or nothing and false without room.
    bool message(const char* text);
    bool path(int channel, const char* path);
    // tsv:parameterValues.
    bool values(const float (&values)[kParameterCount]);
    bool program(std::int32_t program);
    bool names(const char (&names)[kProgramCount][kProgramNameCapacity]);
    bool png(int channel, const unsigned char* bytes, std::size_t size);
    // tsv:filterState and tsv:meters, both or none.
    bool room_for_monitor(std::size_t state_count, std::size_t meter_count) const;
    bool monitor(const float* state, std::size_t state_count, const float* meters, std::size_t meter_count);

private:
    // Audio thread: starts an event at frame 0 holding an object of otype with
    // patch:property property and the key of patch:value; the caller writes the value
    // and pops the frame.
    void begin_object(LV2_Atom_Forge_Frame& frame, LV2_URID otype, LV2_URID property);

    const Urids& urids_;
    LV2_Atom_Forge forge_{};
    LV2_Atom_Forge_Frame sequence_frame_{};
    bool ready_ = false;
    bool active_ = false;
};

}  // namespace tsv::lv2
