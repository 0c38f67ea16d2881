#pragma once
// The factory programs' preset bank as the tool finds it: in the installed plug-in
// bundle beside the program (cli/InstalledBundle.h), else the one the build tree made,
// else in the bundle's configured install folder.
#include <string>
#include <vector>

namespace tsv::cli {

class FactoryBankFile {
public:
    struct Entry {
        int slot = 0;
        std::string name;
    };

    // The bank file's path; std::runtime_error when there is none.
    static std::string path();
    // The presets of the bank in slot order.
    static std::vector<Entry> entries(const std::string& bank_path);
    // The slot of the preset named `name` (exact, else ignoring case);
    // std::runtime_error naming the choices when there is none.
    static int slot_of(const std::string& bank_path, const std::string& name);
};

}  // namespace tsv::cli
