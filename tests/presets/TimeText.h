/*
 * Compares a text with a pattern position by position and then looks the month up in a fixed list;
 * it checks the form alone, so day 99 passes.
 */
#pragma once
// Whether a text has the form of a "modified" time: 2009-Mar-07 14:05:09.
#include <string_view>

namespace tsv::test {

inline bool is_time_text(std::string_view text) {
    static constexpr std::string_view months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    constexpr std::string_view form = "dddd-MMM-dd dd:dd:dd";
    if (text.size() != form.size()) return false;
    for (std::size_t i = 0; i < form.size(); ++i) {
        if (form[i] == 'd' && !(text[i] >= '0' && text[i] <= '9')) return false;
        // The month's letters are skipped here and checked below at offset 5.
        if (form[i] != 'd' && form[i] != 'M' && text[i] != form[i]) return false;
    }
    for (std::string_view month : months)
        if (text.substr(5, 3) == month) return true;
    return false;
}

}  // namespace tsv::test
