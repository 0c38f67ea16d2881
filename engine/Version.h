#pragma once
// The release of libtessivar, as shown to users ("1.0.0").
namespace vx {
extern const char* const tessivar_build_version;
}  // namespace vx
