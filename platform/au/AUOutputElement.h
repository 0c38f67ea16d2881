#pragma once
// An output element: renders into its own buffers, or into the caller's when
// the caller provides them, or into the input's when processing in place.
#include "platform/au/AUIOElement.h"

namespace au {

class AUOutputElement : public AUIOElement {};

}  // namespace au
