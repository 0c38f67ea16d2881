#pragma once
// The subcommands of the `tessivar` tool. Each subcommand lives in its own source
// file in cli/ and registers itself with a static CommandRegistration:
//
//   static tsv::cli::CommandRegistration reg{
//       {"render", "render an audio file through the effect", usage_text, &run_render}};
//
// run() receives the arguments after the subcommand name and returns the exit status.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tsv::cli {

struct Command {
    std::string name;
    std::string summary;  // one line for `tessivar --help`
    std::string usage;    // full text for `tessivar NAME --help`
    int (*run)(std::span<const std::string> args);
};

class CommandRegistry {
public:
    static CommandRegistry& instance();
    void add(Command command);
    const Command* find(std::string_view name) const;
    // Sorted by name.
    std::vector<const Command*> all() const;

private:
    std::vector<Command> commands_;
};

struct CommandRegistration {
    explicit CommandRegistration(Command command) { CommandRegistry::instance().add(std::move(command)); }
};

}  // namespace tsv::cli
