#pragma once
// The saved state (LV2 state:interface): both bitmaps' texts (Bitmap64L, Bitmap64R), the
// program slots as a bank without time stamps (bank) and the current program (program).
// The control ports are the host's to save and restore. A restore hands run() the
// ports' present values with the saved scan positions, never sets the live effect.
//
// State thread only (the host's save and restore calls), under the control lock.
#include <lv2/state/state.h>

#include "lv2/ControlSide.h"
#include "lv2/Urids.h"

namespace tsv::lv2 {

class SessionState {
public:
    // Instantiation: the URIDs are mapped before the first save or restore.
    SessionState(ControlSide& control, const Urids& urids) : control_(control), urids_(urids) {}

    // State thread: stores what can be saved; what cannot be is logged and left out. The
    // status is the first one the host's store answered that is not a success.
    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    // State thread: restores what is there and readable; what is not is kept as it was,
    // logged, and shown the UI.
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

private:
    ControlSide& control_;
    const Urids& urids_;
};

}  // namespace tsv::lv2
