// tessivar: command-line renderer and tool for the Tessivar delay.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/CommandRegistry.h"

namespace {
void print_overview() {
    std::printf("usage: tessivar COMMAND [ARGS...]\n\n"
                "Tessivar is a stereo delay whose feedback loops run through bitmap-driven\n"
                "lattice filters. This tool renders audio through it and edits its bitmaps\n"
                "and preset banks.\n\ncommands:\n");
    for (const auto* c : tsv::cli::CommandRegistry::instance().all())
        std::printf("  %-10s %s\n", c->name.c_str(), c->summary.c_str());
    std::printf("\n`tessivar COMMAND --help` describes one command.\n");
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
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
            std::printf("%s", command->usage.c_str());
            return 0;
        }
    }
    try {
        return command->run(rest);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessivar %s: %s\n", command->name.c_str(), e.what());
        return 1;
    }
}
