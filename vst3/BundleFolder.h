#pragma once
// Where the plug-in's resources are: the Contents/Resources folder of the tessivar.vst3
// bundle that holds the loaded module (default images, about page, factory bank).
#include <string>

namespace tsv::vst3 {

class BundleFolder {
public:
    // The module entry tells where the module is (.../Contents/x86_64-linux/tessivar.so).
    static void set_module_path(const std::string& module_path);
    // The resource folder, or empty when the module's place is not known.
    static std::string resources();
};

}  // namespace tsv::vst3
