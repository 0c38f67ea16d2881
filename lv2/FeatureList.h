#pragma once
// A host's LV2 feature list, read defensively: entries until the terminating null,
// skipping any entry that is null itself or has no URI (some hosts pass such entries
// before the end of the list).
#include <lv2/core/lv2.h>

#include <cstring>

namespace tsv::lv2 {

// The data of the first feature with this URI; null when none has it.
inline const void* feature_data(const LV2_Feature* const* features, const char* uri) {
    if (features == nullptr || uri == nullptr) return nullptr;
    for (const LV2_Feature* const* f = features; *f != nullptr; ++f) {
        if ((*f)->URI != nullptr && std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
    }
    return nullptr;
}

// Whether a feature with this URI is in the list (its data may be null).
inline bool has_feature(const LV2_Feature* const* features, const char* uri) {
    if (features == nullptr || uri == nullptr) return false;
    for (const LV2_Feature* const* f = features; *f != nullptr; ++f) {
        if ((*f)->URI != nullptr && std::strcmp((*f)->URI, uri) == 0) return true;
    }
    return false;
}

}  // namespace tsv::lv2
