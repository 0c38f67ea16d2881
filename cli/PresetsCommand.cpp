// tessivar presets: lists the factory programs.
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>

#include "cli/CommandRegistry.h"
#include "cli/FactoryBankFile.h"
#include "cli/OptionCursor.h"
#include "factory/FactoryPrograms.h"

namespace {

using namespace tsv::cli;

const char* const kUsage =
    "usage: tessivar presets\n"
    "\n"
    "Lists the sixteen factory programs: the slot each takes in the factory bank, its\n"
    "name and what it is for. `tessivar render IN OUT --preset NAME` renders through\n"
    "one (a later --set still changes single values); the bank file itself, shown on\n"
    "the last line, loads into the plug-in's editor (Import Bank) and into\n"
    "`tessivar render --bank`. Hosts list the same sounds as the plug-in's presets.\n"
    "\n"
    "example:\n"
    "  tessivar presets\n"
    "  tessivar render guitar.wav out.wav --preset \"Ping Pong\" --set Mix=0.3\n";

// Joins two sources by program name: slots and names come from the bank file, purposes from
// FactoryPrograms.
int run_presets(std::span<const std::string> args) {
    OptionCursor cursor(args, "presets");
    while (cursor.next()) cursor.reject();
    // Looked up once, so the entries listed and the path on the last line belong to the same file.
    const std::string path = FactoryBankFile::path();
    std::printf("%-4s  %-23s  %s\n", "slot", "name", "what it is for");
    for (const FactoryBankFile::Entry& e : FactoryBankFile::entries(path)) {
        const auto* program = tsv::factory::FactoryPrograms::find(e.name);
        // find() can give a null pointer, and the program's row is then still printed, with an
        // empty purpose.
        const std::string purpose = program ? std::string(program->purpose) : "";
        // The width 23 pads shorter names but does not cut longer ones, which push the purpose to
        // the right.
        std::printf("%-4d  %-23s  %s\n", e.slot, e.name.c_str(), purpose.c_str());
    }
    std::printf("\nbank: %s\n", path.c_str());
    return 0;
}

// Built during static initialization, which hands the name, summary, usage text and function to
// CommandRegistration.
const CommandRegistration registration{{"presets", "list the factory programs", kUsage, &run_presets}};

}  // namespace
