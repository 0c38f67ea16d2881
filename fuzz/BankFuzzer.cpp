// Preset bank files. The reader must refuse any text with PresetException "Load
// failed" and nothing else; a bank it accepts must survive the writer and read back
// with the same presets, names and parameter entries.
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

namespace {

bool same_presets(const vx::GenericPresetBank& a, const vx::GenericPresetBank& b) {
    if (a.presets.size() != b.presets.size()) return false;
    for (std::size_t i = 0; i < a.presets.size(); ++i) {
        const vx::GenericPreset& p = *a.presets[i];
        const vx::GenericPreset& q = *b.presets[i];
        if (p.plugin != q.plugin || p.name != q.name || p.params != q.params) return false;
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
    const std::string written = manager.document_text();
    std::unique_ptr<vx::GenericPresetBank> again = vx::BankXmlReader::read_text(written);
    if (!same_presets(*manager.banks.front(), *again)) std::abort();
    return 0;
}
