#include "tests/cli/TextFiles.h"

#include <fstream>
#include <sstream>

namespace tsv::test {

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::vector<std::string> messages(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.rfind("UnitWarpedLattice::SetOrder(", 0) != 0) lines.push_back(line);
    return lines;
}

}  // namespace tsv::test
