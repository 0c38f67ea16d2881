#pragma once
// Hands links to the desktop's default handler (xdg-open). Only web and mail links
// are passed on: a page cannot make the desktop open local files or run
// handlers of other schemes.
#include <memory>
#include <string>

#include "platform/ui/ChildProcess.h"

namespace tsv::ui {

class Workspace {
public:
    // True for http:, https: and mailto: links (scheme in any case) without control
    // characters or spaces.
    static bool isOpenableUrl(const std::string& url);

    // The link as it is handed on: empty when it is refused. A mailto: link keeps only
    // its subject= and body= fields (no attach=, cc= or anything a mail program might
    // act on) and no fragment.
    static std::string openableUrl(const std::string& url);

    // Starts the launcher with the link (as openableUrl gives it) as its one argument; null when the link is
    // refused or the launcher cannot be started. The caller collects the process.
    static std::unique_ptr<ChildProcess> openURL(const std::string& url, const std::string& launcher = "xdg-open");
};

}  // namespace tsv::ui
