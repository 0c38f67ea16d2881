// Preset bank files imported into the effect: the text is read into the 16 program
// slots and slot 0 is applied to the engine. A text the import refuses must be refused
// with PresetException "Load failed" or an image error of the bitmap it tried to install.
// After an import the engine runs values inside their ranges, slot 0 holds those values,
// and the slots export to a bank that imports back with the same names and bitmap
// texts, less what XML cannot carry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include <png++/png.hpp>

#include "engine/EffectTessivar.h"
#include "engine/PresetExchange.h"
#include "platform/bundle/BundleRegistry.h"
#include "presets/PresetException.h"
#include "presets/PresetManager.h"
#include "presets/Utf8Text.h"

namespace {

vx::EffectTessivar* effect = nullptr;
vx::PresetManager* manager = nullptr;

struct Slots {
    std::string names[vx::EffectTessivar::program_count];
    std::string left[vx::EffectTessivar::program_count];
    std::string right[vx::EffectTessivar::program_count];
    bool operator==(const Slots&) const = default;
};

Slots slots() {
    Slots s;
    for (int i = 0; i < vx::EffectTessivar::program_count; ++i) {
        char name[32] = {};
        effect->get_program_name(i, name, sizeof name);
        s.names[i] = name;
        s.left[i] = effect->program(i).get_b64BitmapString(true);
        s.right[i] = effect->program(i).get_b64BitmapString(false);
    }
    return s;
}

// False when the import refused the text in one of the ways it may.
bool import(std::string_view text) {
    try {
        vx::PresetExchange(*effect, *manager).import_from_text(text);
        return true;
    } catch (const vx::PresetException& e) {
        if (std::strcmp(e.what(), vx::PresetException::load_failed) != 0) std::abort();
    } catch (const png::error&) {
    } catch (const png::std_error&) {
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    REGISTER_BUNDLE(TSV_RESOURCE_SOURCE_DIR);
    effect = new vx::EffectTessivar;
    effect->set_sample_rate(44100);
    effect->init(2);
    manager = new vx::PresetManager;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!import(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
    for (int p = 0; p < vx::EffectTessivar::parameter_count; ++p) {
        const float v = effect->get_parameter(p);
        if (!(v >= effect->get_parameter_min(p) && v <= effect->get_parameter_max(p))) std::abort();
        if (std::memcmp(&v, &effect->program(0).values[p], sizeof v) != 0) std::abort();
    }
    // The export drops what XML cannot carry from the texts, so the first round trip may
    // change a name or a bitmap text that was no base64 anyway; a second changes nothing.
    const Slots imported = slots();
    const std::string saved = vx::PresetExchange(*effect, *manager).export_to_text();
    if (!import(saved)) std::abort();
    const Slots once = slots();
    for (int i = 0; i < vx::EffectTessivar::program_count; ++i) {
        if (once.left[i] != vx::Utf8Text::xml_safe(imported.left[i]) ||
            once.right[i] != vx::Utf8Text::xml_safe(imported.right[i])) std::abort();
    }
    const std::string again = vx::PresetExchange(*effect, *manager).export_to_text();
    if (!import(again)) std::abort();
    if (!(slots() == once)) std::abort();
    return 0;
}
