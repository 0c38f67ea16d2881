// tessivar version (also tessivar --version): the tool's version and the libsndfile it runs on.
#include <sndfile.h>

#include <cstdio>
#include <span>
#include <string>

#include "cli/CommandRegistry.h"
#include "cli/OptionCursor.h"

namespace {

using namespace tsv::cli;

const char* const kUsage =
    "usage: tessivar version\n"
    "       tessivar --version\n"
    "\n"
    "Prints the tool's version, and the version of libsndfile that reads and writes\n"
    "its audio files.\n";

int run_version(std::span<const std::string> args) {
    OptionCursor cursor(args, "version");
    while (cursor.next()) cursor.reject();
    std::printf("tessivar %s (%s)\n", TSV_VERSION, sf_version_string());
    return 0;
}

const CommandRegistration registration{{"version", "print the tool's version", kUsage, &run_version}};

}  // namespace
