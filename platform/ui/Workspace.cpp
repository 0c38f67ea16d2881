/*
 * Filters links down to web and mail addresses and starts a launcher with the result. openableUrl
 * makes the whole decision, with an empty string meaning refused; isOpenableUrl and openURL both
 * go through it, so what is reported as openable is what gets launched.
 */
#include "platform/ui/Workspace.h"

#include <cctype>

namespace tsv::ui {

namespace {

// Gives -1 for anything but a hex digit, which field_name uses to leave malformed escapes as they
// are.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A query field's name, percent escapes decoded, in lower case.
std::string field_name(const std::string& field) {
    std::string name;
    for (std::size_t i = 0; i < field.size() && field[i] != '='; ++i) {
        char c = field[i];
        // Decoding lets s%75bject match subject, as 7 * 16 + 5 is 117, the letter u. An escape cut
        // off by the end of the field stays literal.
        if (c == '%' && i + 2 < field.size() && hex_value(field[i + 1]) >= 0 && hex_value(field[i + 2]) >= 0) {
            c = static_cast<char>(hex_value(field[i + 1]) * 16 + hex_value(field[i + 2]));
            i += 2;
        }
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name;
}

// mailto:address?f1&f2... with only the subject and body fields kept.
std::string mail_link(const std::string& url) {
    std::string link = url.substr(0, url.find('#'));
    const auto question = link.find('?');
    if (question == std::string::npos) return link;
    std::string kept;
    std::size_t from = question + 1;
    // from may equal the size after a trailing "&" or "?"; that yields one empty field, which is
    // not kept, and the loop ends.
    while (from <= link.size()) {
        std::size_t end = link.find('&', from);
        if (end == std::string::npos) end = link.size();
        const std::string field = link.substr(from, end - from);
        const std::string name = field_name(field);
        // The field is copied with its escapes intact; only the separator is new:
        // ?cc=x&subject=Hi&body=Yo becomes ?subject=Hi&body=Yo.
        if (name == "subject" || name == "body") kept += (kept.empty() ? "?" : "&") + field;
        from = end + 1;
    }
    return link.substr(0, question) + kept;
}

}  // namespace

bool Workspace::isOpenableUrl(const std::string& url) { return !openableUrl(url).empty(); }

std::string Workspace::openableUrl(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos) return {};
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
    std::string rest = url.substr(colon + 1);
    // The unsigned type matters: as negative chars, bytes from 0x80 up would count as control
    // characters.
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f) return {};
    }
    if (scheme == "http" || scheme == "https") return rest.size() > 2 && rest.compare(0, 2, "//") == 0 ? url : "";
    if (scheme == "mailto") {
        const std::string link = mail_link(url);
        // Something must remain after the colon: "mailto:?cc=x" shrinks to "mailto:" and is
        // refused.
        return link.size() > colon + 1 ? link : "";
    }
    return {};
}

std::unique_ptr<ChildProcess> Workspace::openURL(const std::string& url, const std::string& launcher) {
    const std::string link = openableUrl(url);
    if (link.empty()) return nullptr;
    return ChildProcess::start({launcher, link}, false);
}

}  // namespace tsv::ui
