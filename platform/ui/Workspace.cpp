#include "platform/ui/Workspace.h"

#include <cctype>

namespace tsv::ui {

bool Workspace::isOpenableUrl(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
    std::string rest = url.substr(colon + 1);
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f) return false;
    }
    if (scheme == "http" || scheme == "https") return rest.size() > 2 && rest.compare(0, 2, "//") == 0;
    if (scheme == "mailto") return !rest.empty();
    return false;
}

std::unique_ptr<ChildProcess> Workspace::openURL(const std::string& url, const std::string& launcher) {
    if (!isOpenableUrl(url)) return nullptr;
    return ChildProcess::start({launcher, url}, false);
}

}  // namespace tsv::ui
