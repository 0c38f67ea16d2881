/*
 * Clamps the index into a constant table before reading it: -3 answers 16, and 9 answers the last
 * entry, 1.
 */
#include "engine/SyncMultiplier.h"

#include <array>

namespace vx {

namespace {
constexpr std::array<double, 6> syncvals = {16.0, 16.0, 8.0, 4.0, 2.0, 1.0};
}

double get_sync_multiplier(int index) {
    if (index < 0) index = 0;
    if (index >= static_cast<int>(syncvals.size())) index = static_cast<int>(syncvals.size()) - 1;
    return syncvals[static_cast<std::size_t>(index)];
}

}  // namespace vx
