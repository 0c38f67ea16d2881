/*
 * Sorts a clicked URL into load, hand off or ignore by comparing it with the page's own URL, and
 * builds such file URLs from paths.
 */
#include "editor/AboutNavigationPolicy.h"

#include <cstdio>

#include "platform/ui/Workspace.h"

namespace tsv::editor {

AboutNavigationPolicy::Decision AboutNavigationPolicy::decide(const std::string& url) const {
    // The page itself, also with a fragment (a link to one of its own anchors).
    if (url == pageUrl_ || url.rfind(pageUrl_ + "#", 0) == 0) return Decision::Load;
    if (ui::Workspace::isOpenableUrl(url)) return Decision::HandOff;
    return Decision::Ignore;
}

std::string AboutNavigationPolicy::fileUrlForPath(const std::string& path) {
    std::string url = "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            // Holds '%', two hex digits and the terminator; a space gives %20. The unsigned c
            // keeps bytes above 0x7F to two digits.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            url += buf;
        }
    }
    return url;
}

}  // namespace tsv::editor
