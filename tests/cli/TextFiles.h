#pragma once
// The tool's standard error as the lines a user reads (whole files: tests/support/ScratchFolder.h).
#include <string>
#include <vector>

namespace tsv::test {

// Standard error without the lattice filter's own "UnitWarpedLattice::SetOrder(n)" lines.
std::vector<std::string> messages(const std::string& err);

}  // namespace tsv::test
