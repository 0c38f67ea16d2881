// tessivar: command-line renderer and tool for the Tessivar delay.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/CommandRegistry.h"
#include "cli/DiagnosticLines.h"

namespace {

const char* const kCommonOptions =
    "\noption of every command:\n"
    "  --verbose              also show the effect's diagnostic lines on standard\n"
    "                         error (\"UnitWarpedLattice::SetOrder(N)\" when a\n"
    "                         loop filter changes its order)\n";

void print_overview() {
    std::printf("usage: tessivar COMMAND [ARGS...]\n\n"
                "Tessivar is a stereo delay whose feedback loops run through bitmap-driven\n"
                "lattice filters. This tool renders audio through it and edits its bitmaps\n"
                "and preset banks.\n\ncommands:\n");
    for (const auto* c : tsv::cli::CommandRegistry::instance().all())
        std::printf("  %-10s %s\n", c->name.c_str(), c->summary.c_str());
    std::printf("\n`tessivar COMMAND --help` describes one command.\n");
    std::printf("%s", kCommonOptions);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--verbose") tsv::cli::DiagnosticLines::set_verbose(true);
        else args.emplace_back(argv[i]);
    }
    if (args.empty()) {
        print_overview();
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        print_overview();
        return 0;
    }
    const auto* command = tsv::cli::CommandRegistry::instance().find(args[0]);
    if (!command) {
        std::fprintf(stderr, "tessivar: unknown command '%s' (see tessivar --help)\n", args[0].c_str());
        return 2;
    }
    std::vector<std::string> rest(args.begin() + 1, args.end());
    for (const auto& a : rest) {
        if (a == "--help" || a == "-h") {
            std::printf("%s%s", command->usage.c_str(), kCommonOptions);
            return 0;
        }
    }
    try {
        const int status = command->run(rest);
        tsv::cli::DiagnosticLines::flush();
        return status;
    } catch (const std::exception& e) {
        tsv::cli::DiagnosticLines::flush();
        std::fprintf(stderr, "tessivar %s: %s\n", command->name.c_str(), e.what());
        return 1;
    }
}
