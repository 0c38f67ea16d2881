#include "vst3/BundleFolder.h"

#include <mutex>

namespace tsv::vst3 {
namespace {

std::mutex& guard() {
    static std::mutex m;
    return m;
}

std::string& resource_dir() {
    static std::string dir;
    return dir;
}

// The folder part of a path, without its last slash; empty without one.
std::string parent(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

void BundleFolder::set_module_path(const std::string& module_path) {
    // .../tessivar.vst3/Contents/x86_64-linux/tessivar.so -> .../tessivar.vst3/Contents/Resources
    const std::string contents = parent(parent(module_path));
    std::lock_guard<std::mutex> lock(guard());
    resource_dir() = contents.empty() ? std::string() : contents + "/Resources";
}

std::string BundleFolder::resources() {
    std::lock_guard<std::mutex> lock(guard());
    return resource_dir();
}

}  // namespace tsv::vst3
