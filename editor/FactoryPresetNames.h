#pragma once
// The names of the factory presets, for the editor's program menu. They come from the
// factory programs' table, the one source of the bundle's factory bank (whose presets
// the plug-in loads by position) and of its LV2 presets, so names and positions agree.
#include <string>
#include <vector>

namespace tsv::editor {

class FactoryPresetNames {
public:
    // In bank order, when the bundle folder holds the factory bank (factory.xml);
    // none otherwise, and then the menu offers no factory presets.
    static std::vector<std::string> inBundle(const std::string& bundlePath);
};

}  // namespace tsv::editor
