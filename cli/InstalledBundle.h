#pragma once
// Where the installed tool finds its resources: the default images, the about page and
// factory.xml are installed once, inside the plug-in bundle tessivar.lv2, and the tool
// reads them there. The bundle is looked for where the install put it relative to the
// program (so a staged or moved install still finds it), else at its configured path.
#include <filesystem>

namespace tsv::cli {

class InstalledBundle {
public:
    // The bundle's folder as the install placed it relative to the running program;
    // empty when the program's own path cannot be read.
    static std::filesystem::path beside_program();
    // The bundle's configured install folder (LV2_INSTALL_DIR/tessivar.lv2).
    static std::filesystem::path configured();
};

}  // namespace tsv::cli
