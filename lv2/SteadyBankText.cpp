#include "lv2/SteadyBankText.h"

namespace tsv::lv2 {
namespace {

// Within the start tag text[begin, end): removes ` modified="..."` (or '...').
void drop_modified(std::string& text, std::size_t begin, std::size_t& end) {
    static constexpr std::string_view kName = " modified=";
    for (std::size_t at = text.find(kName, begin); at != std::string::npos && at < end;
         at = text.find(kName, at)) {
        const std::size_t quote_at = at + kName.size();
        if (quote_at >= end || (text[quote_at] != '"' && text[quote_at] != '\'')) {
            ++at;
            continue;
        }
        const std::size_t close = text.find(text[quote_at], quote_at + 1);
        if (close == std::string::npos || close >= end) return;
        text.erase(at, close + 1 - at);
        end -= close + 1 - at;
    }
}

}  // namespace

// State thread.
std::string SteadyBankText::of(std::string_view bank_text) {
    std::string text(bank_text);
    for (const std::string_view tag : {std::string_view("<Bank "), std::string_view("<Preset ")}) {
        for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
            // Attribute values cannot hold '>' unescaped in the bank writer's output,
            // so the tag ends at the next one.
            std::size_t end = text.find('>', at);
            if (end == std::string::npos) break;
            drop_modified(text, at, end);
        }
    }
    return text;
}

}  // namespace tsv::lv2
