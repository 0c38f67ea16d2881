/*
 * Creates a randomly named folder, drawing another number while create_directory reports that the
 * name exists, and ignores errors when removing it.
 */
#include "tests/concurrency/ScratchDirectory.h"

#include <random>
#include <system_error>

namespace tsv::test {

ScratchDirectory::ScratchDirectory() {
    std::random_device device;
    const auto base = std::filesystem::temp_directory_path();
    do {
        path_ = base / ("tsv-concurrency-" + std::to_string(device()));
    } while (!std::filesystem::create_directory(path_));
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace tsv::test
