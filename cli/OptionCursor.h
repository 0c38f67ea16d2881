#pragma once
// Walks a subcommand's arguments, separating options ("--name VALUE" or
// "--name=VALUE") from positional arguments. Errors are std::runtime_error with
// one-line messages.
//
//   OptionCursor args(argv_after_command);
//   while (args.next()) {
//       if (args.is_option("--block")) block = args.value();
//       else if (args.is_positional()) files.push_back(args.current());
//       else args.reject();                      // unknown option
//   }
#include <span>
#include <string>
#include <string_view>

namespace tsv::cli {

class OptionCursor {
public:
    // `command` names the subcommand in messages ("see tessivar render --help").
    OptionCursor(std::span<const std::string> args, std::string command);

    // Moves to the next argument; false when none is left.
    bool next();
    const std::string& current() const { return current_; }

    // A positional argument: anything not starting with "-" (a lone "-" and negative
    // numbers included), and everything after a "--" argument. "-s" is an option
    // (unknown to every command: they are all spelled out).
    bool is_positional() const;
    // The current argument is option `name`, with or without "=VALUE".
    bool is_option(std::string_view name) const;
    // The current option's value: the text after '=' or the next argument.
    std::string value();
    [[noreturn]] void reject() const;

private:
    std::span<const std::string> args_;
    std::string command_;
    std::size_t position_ = 0;
    std::string current_;
    bool options_ended_ = false;
    bool positional_ = false;
};

}  // namespace tsv::cli
