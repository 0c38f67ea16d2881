/*
 * Builds a small bank in memory and holds the exact text it is written as, so that the reader and
 * the writer are tested against the same data. A change to make_bank or make_preset needs the same
 * change in bank_text, because tests compare them byte for byte.
 */
#pragma once
// Small banks for the format tests.
#include <memory>
#include <string>

#include "presets/GenericPresetBank.h"
#include "presets/PresetManager.h"

namespace tsv::test {

// The fixed time keeps the written text the same from run to run.
inline std::unique_ptr<vx::GenericPreset> make_preset(const std::string& name) {
    auto preset = std::make_unique<vx::GenericPreset>("Tessivar", "1.5", name);
    preset->set_modified("2009-Mar-07 14:05:10");
    return preset;
}

// One bank "Default" by "-" with presets "Init" (three entries) and "Dark".
inline std::unique_ptr<vx::GenericPresetBank> make_bank() {
    // Name and author are not set here: "Default" and "-" are what a new bank starts with.
    auto bank = std::make_unique<vx::GenericPresetBank>();
    bank->set_modified("2009-Mar-07 14:05:09");
    auto init = make_preset("Init");
    init->params["Delay L"]["value"] = "0.25";
    init->params["Bitmap L"]["base64"] = "#0";
    init->params["Threshold L"]["value"] = "-60";
    bank->presets.push_back(std::move(init));
    auto dark = make_preset("Dark");
    dark->params["Mix"]["value"] = "1";
    bank->presets.push_back(std::move(dark));
    return bank;
}

// The params stand in order of their ids, not in the order make_bank adds them: "Bitmap L" comes
// before "Delay L".
inline const char* const bank_text =
    "<?xml version=\"1.0\" ?>\n"
    "<Bank name=\"Default\" modified=\"2009-Mar-07 14:05:09\" author=\"-\">\n"
    "\t<Preset name=\"Init\" plugin=\"Tessivar\" plugin-version=\"1.5\" group=\"\" sub-group=\"\" "
    "modified=\"2009-Mar-07 14:05:10\" tuning-map=\"\">\n"
    "\t\t<param id=\"Bitmap L\" base64=\"#0\" />\n"
    "\t\t<param id=\"Delay L\" value=\"0.25\" />\n"
    "\t\t<param id=\"Threshold L\" value=\"-60\" />\n"
    "\t</Preset>\n"
    "\t<Preset name=\"Dark\" plugin=\"Tessivar\" plugin-version=\"1.5\" group=\"\" sub-group=\"\" "
    "modified=\"2009-Mar-07 14:05:10\" tuning-map=\"\">\n"
    "\t\t<param id=\"Mix\" value=\"1\" />\n"
    "\t</Preset>\n"
    "</Bank>\n";

// The text that `manager` writes for its banks.
inline std::string written_text(vx::PresetManager& manager) {
    // build_xml has to come first, since document_text returns the document that was last built or
    // parsed.
    manager.build_xml();
    return manager.document_text();
}

}  // namespace tsv::test
