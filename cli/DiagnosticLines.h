#pragma once
// The effect's diagnostic lines in the tool: the lattice filters' order changes
// ("UnitWarpedLattice::SetOrder(n)"), which the effect only records. With --verbose
// they are written to standard error, from the main thread, between render blocks
// and at the end of each command; otherwise they are dropped, so that a command's
// own messages stay the only lines it prints.
#include <cstddef>
#include <functional>

namespace tsv::cli {

class DiagnosticLines {
public:
    static void set_verbose(bool on);
    static bool verbose();

    // Writes (with --verbose) or drops every line recorded so far; returns the
    // number written. `before` runs once before the first line is written.
    static std::size_t flush(const std::function<void()>& before = {});
};

}  // namespace tsv::cli
