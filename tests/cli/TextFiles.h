#pragma once
// Whole files as text, and the tool's standard error as the lines a user reads.
#include <string>
#include <vector>

namespace tsv::test {

std::string read_text(const std::string& path);
void write_text(const std::string& path, const std::string& text);

// Standard error without the lattice filter's own "UnitWarpedLattice::SetOrder(n)" lines.
std::vector<std::string> messages(const std::string& err);

}  // namespace tsv::test
