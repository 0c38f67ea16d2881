/*
 * Steps through a subcommand's words one at a time, and next() sorts each into positional or
 * option before the caller asks about it. value() moves the same position as next(), so a value
 * taken from the following word is not seen again as an argument. Call it once per option, since a
 * second call could take another word.
 */
#include "cli/OptionCursor.h"

#include <stdexcept>

namespace tsv::cli {

OptionCursor::OptionCursor(std::span<const std::string> args, std::string command)
    : args_(args), command_(std::move(command)) {}

bool OptionCursor::next() {
    for (;;) {
        if (position_ >= args_.size()) return false;
        current_ = args_[position_++];
        if (!options_ended_ && current_ == "--") {
            options_ended_ = true;
            continue;
        }
        // "-s", "-x": an option mistyped, not a file name (those follow "--"). A lone
        // "-" is standard input or output, and "-5" a number.
        const bool dash_word = current_.size() >= 2 && current_[0] == '-' && !(current_[1] >= '0' && current_[1] <= '9') &&
                               current_[1] != '.';
        positional_ = options_ended_ || !dash_word;
        return true;
    }
}

bool OptionCursor::is_positional() const { return positional_; }

bool OptionCursor::is_option(std::string_view name) const {
    if (positional_) return false;
    const std::string_view arg(current_);
    // For "--bank", both "--bank" and "--bank=x" match; "--bankx" does not, because '=' must
    // follow the name.
    return arg == name || (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=');
}

std::string OptionCursor::value() {
    const auto equals = current_.find('=');
    // The first '=' splits, so "--set=Mix=0.3" gives "Mix=0.3".
    if (equals != std::string::npos) return current_.substr(equals + 1);
    if (position_ >= args_.size()) throw std::runtime_error(current_ + " needs a value (see tessivar " + command_ + " --help)");
    return args_[position_++];
}

void OptionCursor::reject() const {
    if (current_.compare(0, 2, "--") != 0)
        throw std::runtime_error("unknown option '" + current_ + "': options have full names only " +
                                 "(see tessivar " + command_ + " --help; a file name starting with '-' goes after --)");
    throw std::runtime_error("unknown option '" + current_ + "' (see tessivar " + command_ + " --help)");
}

}  // namespace tsv::cli
