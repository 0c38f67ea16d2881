/*
 * Keeps absolute folders by identifier, plus an optional main one, under a single mutex. Lookups
 * build a new Bundle from the stored path, so a caller's Bundle is unaffected when the entry is
 * later replaced or removed. Registering does not check that the folder exists.
 */
#include "platform/bundle/BundleRegistry.h"

namespace tsv::platform {

namespace {

std::filesystem::path absolute_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    auto result = std::filesystem::absolute(folder, ec);
    // On failure the path stays as given. Normalising works on the text alone, so "/a/../b"
    // becomes "/b" without looking at links.
    return ec ? folder : result.lexically_normal();
}

}  // namespace

BundleRegistry& BundleRegistry::instance() {
    static BundleRegistry registry;
    return registry;
}

void BundleRegistry::set_main_bundle(const std::filesystem::path& folder) {
    std::lock_guard lock(mutex_);
    if (folder.empty())
        main_folder_.reset();
    else
        main_folder_ = absolute_folder(folder);
}

std::optional<Bundle> BundleRegistry::main_bundle() const {
    std::lock_guard lock(mutex_);
    if (!main_folder_) return std::nullopt;
    return Bundle(*main_folder_);
}

void BundleRegistry::register_bundle(std::string_view identifier, const std::filesystem::path& folder) {
    // Resolved before locking, so that other threads do not wait for it.
    auto absolute = absolute_folder(folder);
    std::lock_guard lock(mutex_);
    folders_.insert_or_assign(std::string(identifier), std::move(absolute));
}

void BundleRegistry::unregister_bundle(std::string_view identifier) {
    std::lock_guard lock(mutex_);
    // An unknown identifier is ignored.
    if (auto it = folders_.find(identifier); it != folders_.end()) folders_.erase(it);
}

std::optional<Bundle> BundleRegistry::bundle_with_identifier(std::string_view identifier) const {
    std::lock_guard lock(mutex_);
    auto it = folders_.find(identifier);
    if (it == folders_.end()) return std::nullopt;
    return Bundle(it->second);
}

}  // namespace tsv::platform
