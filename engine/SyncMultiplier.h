#pragma once
// Grid multipliers for tempo-synced step times: multiplier m gives cells of 1/m beat.

namespace vx {

// The entry of the six-entry multiplier table (16, 16, 8, 4, 2, 1). An index outside
// 0..5 answers the nearest entry, so no caller can read outside the table.
double get_sync_multiplier(int index);

}  // namespace vx
