#pragma once
// The sixteen factory programs: the one table that the preset bank, the LV2 presets, the
// command line's preset list and the gallery are all made from.
#include <string>
#include <string_view>
#include <vector>

#include "factory/FactoryProgram.h"

namespace tsv::factory {

class FactoryPrograms {
public:
    static constexpr std::size_t count = 16;
    static constexpr std::size_t max_name_length = 23;

    // In bank order: program i goes into slot i.
    static const std::vector<FactoryProgram>& all();
    // The program of that name (exact), or null.
    static const FactoryProgram* find(std::string_view name);
    // The URI of the program's LV2 preset.
    static std::string preset_uri(const FactoryProgram& program);
    // Where the bank file is installed and built, relative to a resource folder.
    static constexpr const char* bank_file_name = "factory.xml";
};

}  // namespace tsv::factory
