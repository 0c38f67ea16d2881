#pragma once
// Where the control port's patch messages are decoded: a patch:Set of one of the
// plug-in's properties, or a patch:Get, becomes what the plug-in does about it (a job
// for the worker, a monitor subscription) or a refusal in words for the UI and the log.
// Nothing here acts: AudioCycle schedules what is decoded.
//
// Audio thread only: no allocation, no lock, no system call. A request's text points
// into the message, valid while the control port's sequence is.
#include <cstddef>
#include <cstdint>

#include <lv2/atom/atom.h>

#include "lv2/Urids.h"
#include "lv2/WorkerJob.h"

namespace tsv::lv2 {

struct PatchRequest {
    enum class Action {
        Nothing,   // a patch:Get of a property nothing is sent for
        Schedule,  // job (without its id), with text of length bytes when it takes one
        Monitor,   // monitor_on: a UI starts or stops listening to the filter picture
        Refuse,    // refusal: why nothing is done
    };
    Action action = Action::Nothing;
    JobHeader job;
    const char* text = nullptr;
    std::size_t length = 0;
    bool monitor_on = false;
    const char* refusal = nullptr;
    // patch:Get: the channels (kBitmapL, kBitmapR) whose bitmap paths are sent again.
    std::uint32_t paths_to_resend = 0;
};

class PatchDecoder {
public:
    // Instantiation: the URIDs are mapped before the first message is decoded.
    explicit PatchDecoder(const Urids& urids) : urids_(urids) {}

    // Audio thread: a patch:Set object.
    PatchRequest decode_set(const LV2_Atom_Object* object) const;
    // Audio thread: a patch:Get object; without a property it asks for everything.
    PatchRequest decode_get(const LV2_Atom_Object* object) const;

private:
    // Audio thread: the integer of an atom:Int or atom:Long value; false for anything else.
    bool int_of(const LV2_Atom* value, std::int64_t& out) const;
    // Audio thread: the path of a value (atom:Path or atom:String); null when unusable.
    const char* path_of(const LV2_Atom* value, std::size_t& length) const;
    // Audio thread: a property whose value is an absolute file path.
    PatchRequest path_request(LV2_URID key, const LV2_Atom* value) const;
    // Audio thread: the bitmap operation or the bitmap save, [channel, code or path].
    PatchRequest bitmap_request(LV2_URID key, const LV2_Atom* value) const;
    // Audio thread: the program rename, [slot, name].
    PatchRequest rename_request(const LV2_Atom* value) const;

    const Urids& urids_;
};

}  // namespace tsv::lv2
