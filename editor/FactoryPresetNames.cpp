/*
 * Lists the factory programs' names in table order, but only for a bundle folder that holds the
 * bank file.
 */
#include "editor/FactoryPresetNames.h"

#include <filesystem>
#include <system_error>

#include "factory/FactoryPrograms.h"

namespace tsv::editor {

std::vector<std::string> FactoryPresetNames::inBundle(const std::string& bundlePath) {
    std::error_code error;
    const std::filesystem::path bank = std::filesystem::path(bundlePath) / factory::FactoryPrograms::bank_file_name;
    // An empty bundle path would make the bank's path relative to the working directory. With the
    // error code, a missing file gives false, not an exception.
    if (bundlePath.empty() || !std::filesystem::is_regular_file(bank, error)) return {};
    std::vector<std::string> names;
    for (const factory::FactoryProgram& program : factory::FactoryPrograms::all()) names.emplace_back(program.name);
    return names;
}

}  // namespace tsv::editor
