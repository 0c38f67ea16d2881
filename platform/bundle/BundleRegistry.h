#pragma once
// The process-wide table of resource bundles. The main bundle is the running program's
// own resource folder; every other bundle is a folder registered under an identifier
// by the front end that knows where it lives (the command-line tool: its installed or
// source-tree resources; the LV2 plug-in: its bundle folder, at instantiation).
//
//   auto& bundles = tsv::platform::BundleRegistry::instance();
//   bundles.register_bundle(tsv::platform::plugin_bundle_identifier, "/usr/lib/lv2/tessivar.lv2");
//   if (auto plugin = bundles.bundle_with_identifier(tsv::platform::plugin_bundle_identifier))
//       auto bytes = plugin->read_resource("default_0", "png");
//
// All members may be called from any thread.
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bundle/Bundle.h"

namespace tsv::platform {

// The identifier of the plug-in's own bundle, the one holding its default images.
inline constexpr std::string_view plugin_bundle_identifier = "com.vellacor.tessivar";

class BundleRegistry {
public:
    static BundleRegistry& instance();

    BundleRegistry() = default;
    BundleRegistry(const BundleRegistry&) = delete;
    BundleRegistry& operator=(const BundleRegistry&) = delete;

    // Sets the main bundle's folder (made absolute); an empty path removes it.
    void set_main_bundle(const std::filesystem::path& folder);
    std::optional<Bundle> main_bundle() const;

    // Registers (or replaces) the folder of the bundle with this identifier; the folder
    // is made absolute, so a later change of the working directory does not move it.
    void register_bundle(std::string_view identifier, const std::filesystem::path& folder);
    void unregister_bundle(std::string_view identifier);
    std::optional<Bundle> bundle_with_identifier(std::string_view identifier) const;

private:
    mutable std::mutex mutex_;
    std::optional<std::filesystem::path> main_folder_;
    std::map<std::string, std::filesystem::path, std::less<>> folders_;
};

}  // namespace tsv::platform

// Registers FOLDER as the plug-in's own bundle.
#define REGISTER_BUNDLE(folder)                                                                         \
    ::tsv::platform::BundleRegistry::instance().register_bundle(::tsv::platform::plugin_bundle_identifier, \
                                                                (folder))
