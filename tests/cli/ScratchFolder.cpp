/*
 * Creates a uniquely named temporary folder, lists its direct entries and deletes the tree on
 * destruction.
 */
#include "tests/cli/ScratchFolder.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace tsv::test {

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tsv-cli-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder");
    root_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::vector<std::string> ScratchFolder::entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(root_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tsv::test
