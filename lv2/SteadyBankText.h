#pragma once
// The preset bank text as the plug-in keeps it in a host's saved state: the bank
// file's text without its "modified" times, so that saving an unchanged session
// gives the same bytes every time. Reading such a text gives the same program slots
// (a bank without times reads as one with empty times).
#include <string>
#include <string_view>

namespace tsv::lv2 {

class SteadyBankText {
public:
    // State thread: drops the modified attribute of every Bank and Preset start tag; the rest of
    // the text, bitmap texts and values included, stays byte for byte.
    static std::string of(std::string_view bank_text);
};

}  // namespace tsv::lv2
