// Preset bank files. The reader must refuse any text with PresetException "Load
// failed" and nothing else; a bank it accepts must survive the writer and read back
// with the same presets and parameter entries, less what XML cannot carry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "presets/BankXmlReader.h"
#include "presets/PresetException.h"
#include "presets/PresetManager.h"
#include "presets/Utf8Text.h"

namespace {

// What the writer keeps of a text: it drops the characters XML cannot carry.
std::string kept(const std::string& text) { return vx::Utf8Text::xml_safe(text); }

// The entries as the writer writes them, or false where two of them become one.
bool kept_params(const vx::GenericPreset::Params& params, vx::GenericPreset::Params& out) {
    for (const auto& [id, attributes] : params) {
        vx::GenericPreset::Attributes& a = out[kept(id)];
        if (!a.empty()) return false;
        for (const auto& [name, value] : attributes) {
            if (!a.emplace(kept(name), kept(value)).second) return false;
        }
    }
    return true;
}

// Whether b holds a's presets as the writer keeps them; true where a's texts run
// together once the writer has dropped what XML cannot carry (nothing to compare).
bool same_entries(const vx::GenericPresetBank& a, const vx::GenericPresetBank& b) {
    if (a.presets.size() != b.presets.size()) return false;
    for (std::size_t i = 0; i < a.presets.size(); ++i) {
        const vx::GenericPreset& p = *a.presets[i];
        const vx::GenericPreset& q = *b.presets[i];
        vx::GenericPreset::Params expected;
        if (!kept_params(p.params, expected)) continue;
        if (kept(p.plugin) != q.plugin || expected != q.params) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<vx::GenericPresetBank> bank;
    try {
        bank = vx::BankXmlReader::read_text(text);
    } catch (const vx::PresetException& e) {
        if (std::strcmp(e.what(), vx::PresetException::load_failed) != 0) std::abort();
        return 0;
    }
    if (!bank) std::abort();

    vx::PresetManager manager;
    manager.clear();
    manager.banks.push_back(std::move(bank));
    try {
        manager.build_xml();
    } catch (const vx::PresetException& e) {
        // An entry the file format cannot carry (an attribute name that is no XML name).
        if (std::strcmp(e.what(), vx::PresetException::save_failed) != 0) std::abort();
        return 0;
    }
    // The writer drops from the texts what XML cannot carry; everything else reads back
    // as it was.
    const std::string written = manager.document_text();
    std::unique_ptr<vx::GenericPresetBank> again = vx::BankXmlReader::read_text(written);
    if (!same_entries(*manager.banks.front(), *again)) std::abort();
    return 0;
}
