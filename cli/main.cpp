// tessivar: command-line renderer and tool for the Tessivar delay.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cli/CommandRegistry.h"
#include "cli/DiagnosticLines.h"
#include "cli/InterruptCleanup.h"

namespace {

const char* const kUsageLine = "usage: tessivar COMMAND [ARGS...]";

const char* const kCommonOptions =
    "\noption of every command:\n"
    "  --verbose              also show the effect's diagnostic lines on standard\n"
    "                         error (\"UnitWarpedLattice::SetOrder(N)\" when a\n"
    "                         loop filter changes its order)\n";

void print_overview() {
    std::printf("%s\n\n"
                "Tessivar is a stereo delay whose feedback loops run through bitmap-driven\n"
                "lattice filters. This tool renders audio through it and edits its bitmaps\n"
                "and preset banks.\n\ncommands:\n",
                kUsageLine);
    for (const auto* c : tsv::cli::CommandRegistry::instance().all())
        std::printf("  %-10s %s\n", c->name.c_str(), c->summary.c_str());
    std::printf("\n`tessivar COMMAND --help` describes one command.\n");
    std::printf("%s", kCommonOptions);
}

// What the command printed must have arrived: a full disk or a closed pipe on standard
// output is an error like any other.
int finish(int status, const std::string& who) {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    const int error = errno;
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", who.c_str(),
                 error != 0 ? std::strerror(error) : "write error");
    return status == 0 ? 1 : status;
}

int run(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "tessivar: missing command; %s (see tessivar --help)\n", kUsageLine);
        return 1;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        print_overview();
        return finish(0, "tessivar");
    }
    const auto* command = tsv::cli::CommandRegistry::instance().find(args[0]);
    if (!command) {
        std::fprintf(stderr, "tessivar: unknown command '%s' (see tessivar --help)\n", args[0].c_str());
        return 1;
    }
    const std::string who = "tessivar " + command->name;
    std::vector<std::string> rest(args.begin() + 1, args.end());
    for (const auto& a : rest) {
        if (a == "--help" || a == "-h") {
            std::printf("%s%s", command->usage.c_str(), kCommonOptions);
            return finish(0, who);
        }
    }
    try {
        const int status = command->run(rest);
        tsv::cli::DiagnosticLines::flush();
        return finish(status, who);
    } catch (const std::exception& e) {
        tsv::cli::DiagnosticLines::flush();
        std::fprintf(stderr, "%s: %s\n", who.c_str(), e.what());
        return finish(1, who);
    }
}

}  // namespace

int main(int argc, char** argv) {
    tsv::cli::InterruptCleanup::install();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--verbose") tsv::cli::DiagnosticLines::set_verbose(true);
        else args.emplace_back(argv[i]);
    }
    return run(args);
}
