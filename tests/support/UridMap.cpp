/*
 * Hands out ids from 1 upwards in order of first request, so the same URI gives the same id again
 * and 0 stays free as LV2's value for no URID.
 */
#include "tests/support/UridMap.h"

namespace tsv::test {

UridMap::UridMap() {
    map_.handle = this;
    map_.map = [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*>(h)->map(uri); };
    unmap_.handle = this;
    unmap_.unmap = [](LV2_URID_Unmap_Handle h, LV2_URID u) { return static_cast<UridMap*>(h)->unmap(u); };
}

LV2_URID UridMap::map(const char* uri) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = ids_.find(uri);
    if (it != ids_.end()) return it->second;
    uris_.emplace_back(uri);
    const auto id = static_cast<LV2_URID>(uris_.size());
    ids_.emplace(uri, id);
    return id;
}

const char* UridMap::unmap(LV2_URID urid) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (urid == 0 || urid > uris_.size()) return nullptr;
    // Remains valid after the lock is released, while the map lives, since no entry is ever
    // removed.
    return uris_[urid - 1].c_str();
}

}  // namespace tsv::test
