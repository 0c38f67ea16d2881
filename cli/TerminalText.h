#pragma once
// Text from a file (a bank's names, authors, dates) made safe to print on a terminal:
// control characters (C0, DEL, C1) and bytes that are not UTF-8 become \xNN, a
// backslash becomes \\, everything else passes unchanged. A shared bank thus cannot
// move the cursor, retitle or clear the user's terminal.
#include <string>
#include <string_view>

namespace tsv::cli {

class TerminalText {
public:
    static std::string escape(std::string_view text);
};

}  // namespace tsv::cli
