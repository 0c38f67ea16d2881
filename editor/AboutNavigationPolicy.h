#pragma once
// What the about panel does with a navigation: the page itself loads in the panel;
// every other link goes to the desktop's default handler when it is a web or mail
// link, and is dropped otherwise. The panel never navigates away from its page.
#include <string>
#include <utility>

namespace tsv::editor {

class AboutNavigationPolicy {
public:
    enum class Decision { Load, HandOff, Ignore };

    explicit AboutNavigationPolicy(std::string pageUrl) : pageUrl_(std::move(pageUrl)) {}

    Decision decide(const std::string& url) const;

    const std::string& pageUrl() const { return pageUrl_; }
    // file:// URL of an absolute path, with the characters that need it escaped.
    static std::string fileUrlForPath(const std::string& path);

private:
    std::string pageUrl_;
};

}  // namespace tsv::editor
