// Build identification of libtessivar.
namespace vx {
extern const char* const tessivar_build_version;
const char* const tessivar_build_version = "1.0.0";
}  // namespace vx
