// Build identification of libtessivar.
#include "engine/Version.h"

namespace vx {
const char* const tessivar_build_version = "1.0.0";
}  // namespace vx
