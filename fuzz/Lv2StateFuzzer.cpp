// The LV2 plug-in's saved state as a host hands it back through the state interface.
// The input is a list of records, each naming one of the plug-in's state keys, the
// value's atom type and its bytes, so that every key can be absent, present, of the
// wrong type, unterminated or full of nonsense. The restore must never fail hard, and
// the state saved after it must be whole.
//
// Record layout: key index (byte, modulo the key list), type index (byte, modulo the
// type list), length (two bytes, little endian, cut to what is left), the value bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "lv2/PortIndex.h"
#include "lv2/TessivarPlugin.h"

namespace {

constexpr const char* kKeys[] = {"bank", "Bitmap64L", "Bitmap64R", "program", "scanL", "scanR"};
constexpr const char* kTypes[] = {LV2_ATOM__String, LV2_ATOM__Float, LV2_ATOM__Path, LV2_ATOM__Int, LV2_ATOM__Chunk};

// The host's URID map.
struct UridMap {
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris{""};

    LV2_URID map(const char* uri) {
        auto [it, added] = ids.try_emplace(uri, static_cast<LV2_URID>(uris.size()));
        if (added) uris.emplace_back(uri);
        return it->second;
    }
    static LV2_URID map_callback(LV2_URID_Map_Handle handle, const char* uri) {
        return static_cast<UridMap*>(handle)->map(uri);
    }
};

// A saved state: values by key.
struct State {
    struct Value {
        std::vector<std::uint8_t> bytes;
        LV2_URID type = 0;
    };
    std::map<LV2_URID, Value> values;

    static LV2_State_Status store(LV2_State_Handle handle, std::uint32_t key, const void* value, std::size_t size,
                                  std::uint32_t type, std::uint32_t) {
        auto& v = static_cast<State*>(handle)->values[key];
        v.bytes.assign(static_cast<const std::uint8_t*>(value), static_cast<const std::uint8_t*>(value) + size);
        v.type = type;
        return LV2_STATE_SUCCESS;
    }
    static const void* retrieve(LV2_State_Handle handle, std::uint32_t key, std::size_t* size, std::uint32_t* type,
                                std::uint32_t* flags) {
        const auto& values = static_cast<State*>(handle)->values;
        const auto it = values.find(key);
        if (it == values.end()) return nullptr;
        *size = it->second.bytes.size();
        *type = it->second.type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        // An empty value still needs an address.
        return it->second.bytes.empty() ? static_cast<const void*>(&it->second) : it->second.bytes.data();
    }
};

UridMap uris;
LV2_URID_Map map_feature{&uris, UridMap::map_callback};
std::unique_ptr<tsv::lv2::TessivarPlugin> plugin;

LV2_URID key(const char* name) { return uris.map((std::string(tsv::lv2::kPrefix) + name).c_str()); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const LV2_Feature map{LV2_URID__map, &map_feature};
    const LV2_Feature* features[] = {&map, nullptr};
    plugin = tsv::lv2::TessivarPlugin::create(44100.0, TSV_RESOURCE_SOURCE_DIR, features);
    if (!plugin) std::abort();
    plugin->activate();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    State state;
    std::size_t at = 0;
    while (at + 4 <= size) {
        const char* name = kKeys[data[at] % (sizeof kKeys / sizeof kKeys[0])];
        const char* type = kTypes[data[at + 1] % (sizeof kTypes / sizeof kTypes[0])];
        std::size_t length = data[at + 2] | (std::size_t(data[at + 3]) << 8);
        at += 4;
        if (length > size - at) length = size - at;
        auto& value = state.values[key(name)];
        value.bytes.assign(data + at, data + at + length);
        value.type = uris.map(type);
        at += length;
    }
    const LV2_Feature map{LV2_URID__map, &map_feature};
    const LV2_Feature* features[] = {&map, nullptr};
    // Any status is an answer; an exception escaping here is a failure.
    plugin->restore(State::retrieve, &state, 0, features);

    // What was restored saves again, whole: both bitmap texts and the programs, each a
    // terminated text.
    State saved;
    if (plugin->save(State::store, &saved, 0, features) != LV2_STATE_SUCCESS) std::abort();
    for (const char* name : {"Bitmap64L", "Bitmap64R", "bank"}) {
        const auto it = saved.values.find(key(name));
        if (it == saved.values.end() || it->second.type != uris.map(LV2_ATOM__String)) std::abort();
        const auto& bytes = it->second.bytes;
        if (bytes.empty() || bytes.back() != 0 || std::memchr(bytes.data(), 0, bytes.size()) != &bytes.back()) std::abort();
    }
    return 0;
}
