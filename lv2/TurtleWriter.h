#pragma once
// Writes the bundle's manifest.ttl and the plug-in's description from the port table.
#include <cstddef>
#include <string>
#include <vector>

#include "lv2/PortTable.h"

namespace tsv::lv2 {

// A preset the manifest announces; its port values and state are in BundleFiles::presets_ttl.
struct PresetEntry {
    std::string uri;
    std::string label;
};

struct BundleFiles {
    std::string plugin_binary = "tessivar.so";  // file name inside the bundle
    std::string ui_binary;                       // empty: the bundle has no UI
    std::string plugin_ttl = "tessivar.ttl";
    std::string presets_ttl = "presets.ttl";
    std::vector<PresetEntry> presets;            // empty: the bundle has no presets
};

class TurtleWriter {
public:
    TurtleWriter(const PortTable& table, BundleFiles files);

    std::string manifest() const;
    std::string plugin_description() const;

    // A Turtle numeric literal that reads back as exactly `value`.
    static std::string number(float value);
    // A Turtle string literal with escapes.
    static std::string quoted(const std::string& text);

private:
    const PortTable& table_;
    BundleFiles files_;
};

}  // namespace tsv::lv2
