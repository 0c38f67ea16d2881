#pragma once
// The process-wide preset bank model: an ordered list of banks, the XML document that the
// bank file is written from and read into, the preset most recently pushed, built or
// selected, and the bank that presets go to and come from.
//
// Every effect instance of the process shares the manager. Whoever uses it for an export
// or import holds `mutex` from the first step to the last.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "presets/GenericPresetBank.h"
#include "presets/XmlDocument.h"

namespace vx {

class PresetManager {
public:
    // The manager of the process, constructed on first use and destroyed at exit.
    static PresetManager& instance();

    // One bank "Default" by "-", modified now; bank 0 is current, no preset is. The
    // process uses instance(); a separate manager is for tools and tests.
    PresetManager();
    PresetManager(const PresetManager&) = delete;
    PresetManager& operator=(const PresetManager&) = delete;

    // Deletes every preset and bank. current_bank keeps its value, current_preset is none.
    void clear();

    // Rebuilds `document` from `banks`. PresetException "Save failed" on any failure.
    void build_xml();
    // Adds the bank read from `document` and makes bank 0 current (the import empties the
    // manager first, so that is the new bank); its last preset becomes current_preset.
    // PresetException "Load failed" when the document lacks a node or attribute the bank
    // needs; the manager is then unchanged.
    void build_from_xml();

    // `document` as the text of a bank file.
    std::string document_text() const;
    // Replaces `document` with the parse of text. PresetException "Load failed" when the
    // text is not a readable XML document; `document` is then unchanged.
    void parse_text(std::string_view text);

    std::vector<std::unique_ptr<GenericPresetBank>> banks;
    XmlDocument document;
    GenericPreset* current_preset = nullptr;  // held by one of the banks, or none
    std::int32_t current_bank = 0;
    std::string xml_text;  // the text of the last export
    std::mutex mutex;
};

}  // namespace vx
