/*
 * Keeps the subcommands in one vector that registrations fill and lookups scan.
 */
#include "cli/CommandRegistry.h"

#include <algorithm>

namespace tsv::cli {

CommandRegistry& CommandRegistry::instance() {
    // Created on first use, so registrations in other source files work in any static
    // initialisation order.
    static CommandRegistry registry;
    return registry;
}

void CommandRegistry::add(Command command) { commands_.push_back(std::move(command)); }

const Command* CommandRegistry::find(std::string_view name) const {
    for (const auto& c : commands_)
        if (c.name == name) return &c;
    return nullptr;
}

std::vector<const Command*> CommandRegistry::all() const {
    std::vector<const Command*> out;
    // These pointers stay valid only until add() grows the vector.
    for (const auto& c : commands_) out.push_back(&c);
    std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name < b->name; });
    return out;
}

}  // namespace tsv::cli
