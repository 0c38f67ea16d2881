/*
 * Splits text at newlines, dropping empty lines and those starting with the SetOrder prefix; later
 * occurrences don't count.
 */
#include "tests/cli/TextFiles.h"

#include <sstream>

namespace tsv::test {

std::vector<std::string> messages(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.rfind("UnitWarpedLattice::SetOrder(", 0) != 0) lines.push_back(line);
    return lines;
}

}  // namespace tsv::test
