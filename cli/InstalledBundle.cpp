/*
 * Gives two candidate folders for the installed resources: one computed from the running program's
 * own path, one fixed when the tool is built.
 */
#include "cli/InstalledBundle.h"

#include <system_error>

namespace tsv::cli {

namespace fs = std::filesystem;

fs::path InstalledBundle::beside_program() {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return (program.parent_path() / TSV_BUNDLE_FROM_PROGRAM).lexically_normal();
}

fs::path InstalledBundle::configured() { return TSV_BUNDLE_INSTALL_DIR; }

}  // namespace tsv::cli
