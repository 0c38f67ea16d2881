/*
 * Turns a dropped URI list into local paths. parse() cuts the text into lines and hands each
 * candidate to pathOf(), which strips scheme and host and decodes the escapes. An empty string is
 * the one sign of rejection, and parse() skips such entries without giving up on the rest.
 */
#include "platform/ui/FileUriList.h"

#include <string_view>

namespace tsv::ui {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Only a is lowered, so b must already be in lower case.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

}  // namespace

std::string FileUriList::pathOf(const std::string& uri) {
    // file:/path, file:///path and file://localhost/path (RFC 8089); the scheme and the
    // host name in any case.
    constexpr std::string_view scheme = "file:";
    // Something must follow the scheme: "file:" alone is rejected.
    if (uri.size() <= scheme.size() || !equalsIgnoringCase(std::string_view(uri).substr(0, scheme.size()), scheme))
        return "";
    std::string_view rest = std::string_view(uri).substr(scheme.size());
    if (rest.substr(0, 2) == "//") {
        rest = rest.substr(2);
        // The host part: empty or localhost; a file on another machine is no local path.
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return "";
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !equalsIgnoringCase(host, "localhost")) return "";
        rest = rest.substr(slash);
    } else if (rest.empty() || rest[0] != '/') {
        return "";
    }
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '%') {
            // Both digits must be present: in "/a%4" the % is at 2 and 2 + 2 reaches the size 4,
            // so it is rejected.
            if (i + 2 >= rest.size()) return "";
            const int hi = hexValue(rest[i + 1]), lo = hexValue(rest[i + 2]);
            if (hi < 0 || lo < 0) return "";
            // For "%20" this is 2 * 16 + 0 = 32, a space.
            const char decoded = static_cast<char>(hi * 16 + lo);
            if (decoded == '\0') return "";   // no path holds a NUL
            path += decoded;
            i += 2;
        } else if (c == '?' || c == '#') {
            break;   // a query or fragment is not part of the path
        } else {
            path += c;
        }
    }
    return path;
}

std::vector<std::string> FileUriList::parse(const std::string& text) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Moved on before any continue, so skipped lines cannot stall the loop; after the last
        // line it passes the end.
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::string path = pathOf(line);
        if (!path.empty()) paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace tsv::ui
