#include "dsp/CUnitWIIRLattice.h"

namespace usp {

// The effect's loop filter: float samples, up to 101 stages.
template class CUnitProcessorBase<float>;
template class CUnitWarpedLatticeBase<float, 101l>;
template class CUnitWIIRLattice<float, 101l>;

}  // namespace usp
