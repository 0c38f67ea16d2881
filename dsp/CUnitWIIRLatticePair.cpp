#include "dsp/CUnitWIIRLatticePair.h"

namespace usp {

// The effect's two loop filters.
template class CUnitWIIRLatticePair<float, 101l>;

}  // namespace usp
