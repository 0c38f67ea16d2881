#pragma once
// The about window: the page "tessivarabout.html" from the plug-in's bundle, shown by
// an HTML view that runs in a small process of its own (no web engine enters the
// host's process). Every link the page follows goes to the desktop's default handler;
// the window never navigates away from the page. When the HTML view cannot be
// started, the page's text and links are shown in a window of our own.
#include <memory>
#include <string>
#include <vector>

#include "editor/AboutNavigationPolicy.h"
#include "platform/ui/ChildProcess.h"
#include "platform/ui/Clock.h"

namespace tsv::ui {
class X11Connection;
class X11Window;
}  // namespace tsv::ui

namespace tsv::editor {

class NSAboutPanelController {
public:
    enum class Presentation { Hidden, HtmlViewProcess, TextView };

    struct Options {
        std::string bundlePath;                 // the plug-in's bundle folder
        std::string htmlViewProgram;            // empty: <bundle>/tessivar_about
        std::string linkLauncher = "xdg-open";  // handler of followed links
    };

    NSAboutPanelController(Options options, ui::X11Connection* connection, const ui::Clock& clock);
    ~NSAboutPanelController();
    NSAboutPanelController(const NSAboutPanelController&) = delete;
    NSAboutPanelController& operator=(const NSAboutPanelController&) = delete;

    // The page resource inside the bundle (never the host's own folders).
    static std::string pagePathInBundle(const std::string& bundlePath);
    const std::string& pagePath() const { return pagePath_; }
    const AboutNavigationPolicy& policy() const { return policy_; }

    // Opens the window (or brings nothing new up while it is open).
    void showWindow();
    void close();
    Presentation presentation() const { return presentation_; }
    // Collects ended processes and keeps the text window going; the editor's event
    // loop calls it.
    void poll();

    // A navigation the page asked for: handed to the desktop when the policy allows.
    // Answers whether the link went out.
    bool webViewDecidePolicyForNavigationAction(const std::string& url);

    // The fallback window, while it is shown.
    ui::X11Window* textWindow() const { return textWindow_.get(); }

private:
    void awakeFromNib();
    void windowDidLoad();
    bool startHtmlView();
    void showTextWindow();

    Options options_;
    ui::X11Connection* connection_;
    const ui::Clock& clock_;
    std::string pagePath_;
    AboutNavigationPolicy policy_;
    Presentation presentation_ = Presentation::Hidden;
    std::unique_ptr<ui::ChildProcess> htmlView_;
    std::unique_ptr<ui::X11Window> textWindow_;
    bool closeRequested_ = false;
    std::vector<std::unique_ptr<ui::ChildProcess>> launched_;
};

}  // namespace tsv::editor
