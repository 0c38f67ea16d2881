// The module's entry points, as VST3 hosts on Linux look them up: ModuleEntry and
// ModuleExit around the module's use, and GetPluginFactory.
#include <dlfcn.h>

#include "pluginterfaces/base/ipluginbase.h"
#include "vst3/BundleFolder.h"
#include "vst3/PluginFactory.h"

namespace {

void find_bundle() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&find_bundle), &info) && info.dli_fname)
        tsv::vst3::BundleFolder::set_module_path(info.dli_fname);
}

}  // namespace

extern "C" {

SMTG_EXPORT_SYMBOL bool ModuleEntry(void*) {
    find_bundle();
    return true;
}

SMTG_EXPORT_SYMBOL bool ModuleExit() { return true; }

SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory() {
    // Also for a host that does not call ModuleEntry first.
    if (tsv::vst3::BundleFolder::resources().empty()) find_bundle();
    return &tsv::vst3::PluginFactory::instance();
}

}
