/*
 * Keeps at most one about page open, in a child process or in an X11 window of its own, with
 * presentation_ saying which. showWindow tries the process first, and poll moves to the text
 * window if that process ends with a failure status. Window closing is only flagged by the handler
 * and carried out by the next poll, so poll must run regularly. Links from the text view pass
 * through the policy, and their launcher processes are held until poll finds them ended.
 */
#include "editor/NSAboutPanelController.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <utility>

#include "editor/AboutPageText.h"
#include "editor/AboutTextView.h"
#include "platform/ui/Workspace.h"
#include "platform/ui/X11Window.h"

namespace tsv::editor {

namespace {

std::string readFile(const std::string& path) {
    // A file that cannot be opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string joinPath(const std::string& folder, const std::string& name) {
    // "/a/b" and "/a/b/" both give "/a/b/name"; an empty folder leaves the name relative.
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

NSAboutPanelController::NSAboutPanelController(Options options, ui::X11Connection* connection, const ui::Clock& clock)
    : options_(std::move(options)),
      connection_(connection),
      clock_(clock),
      pagePath_(pagePathInBundle(options_.bundlePath)),
      policy_(AboutNavigationPolicy::fileUrlForPath(pagePath_)) {
    if (options_.htmlViewProgram.empty()) options_.htmlViewProgram = joinPath(options_.bundlePath, "tessivar_about");
}

NSAboutPanelController::~NSAboutPanelController() {
    if (htmlView_ && !htmlView_->hasExited()) htmlView_->terminate();
}

std::string NSAboutPanelController::pagePathInBundle(const std::string& bundlePath) {
    return joinPath(bundlePath, "tessivarabout.html");
}

// Polls first, so that a view that has ended or a pending close counts before the test for an open
// window.
void NSAboutPanelController::showWindow() {
    poll();
    if (presentation_ != Presentation::Hidden) return;
    if (startHtmlView()) {
        presentation_ = Presentation::HtmlViewProcess;
        return;
    }
    showTextWindow();
}

bool NSAboutPanelController::startHtmlView() {
    if (access(options_.htmlViewProgram.c_str(), X_OK) != 0) return false;
    // A successful start does not prove that the page is shown: a program that gives up later is
    // caught in poll by its exit status.
    htmlView_ = ui::ChildProcess::start({options_.htmlViewProgram, pagePath_, options_.linkLauncher}, false);
    return htmlView_ != nullptr;
}

void NSAboutPanelController::showTextWindow() {
    // Without a connection nothing opens and presentation_ stays Hidden, so a later showWindow
    // tries again.
    if (connection_ == nullptr) return;
    textWindow_ = std::make_unique<ui::X11Window>(*connection_, 0, ui::Size{460.0, 480.0}, "About Tessivar", clock_);
    awakeFromNib();
    // Only sets a flag, since close() would destroy the window whose handler is running.
    textWindow_->setCloseHandler([this]() { closeRequested_ = true; });
    textWindow_->show();
    presentation_ = Presentation::TextView;
}

void NSAboutPanelController::awakeFromNib() { windowDidLoad(); }

void NSAboutPanelController::windowDidLoad() {
    // Loads the page into the window's view; its links come back through the policy.
    const ui::Size size = textWindow_->contentSize();
    textWindow_->setContentView(std::make_unique<AboutTextView>(
        ui::Rect{0.0, 0.0, size.width, size.height}, AboutPageText::parse(readFile(pagePath_)),
        [this](const std::string& url) { webViewDecidePolicyForNavigationAction(url); }));
}

bool NSAboutPanelController::webViewDecidePolicyForNavigationAction(const std::string& url) {
    if (policy_.decide(url) != AboutNavigationPolicy::Decision::HandOff) return false;
    auto process = ui::Workspace::openURL(url, options_.linkLauncher);
    if (!process) return false;
    // Kept so that poll can collect the launcher when it ends; close() leaves it running.
    launched_.push_back(std::move(process));
    return true;
}

void NSAboutPanelController::close() {
    if (htmlView_ && !htmlView_->hasExited()) htmlView_->terminate();
    htmlView_.reset();
    textWindow_.reset();
    closeRequested_ = false;
    presentation_ = Presentation::Hidden;
}

void NSAboutPanelController::poll() {
    for (auto it = launched_.begin(); it != launched_.end();) {
        // erase returns the following element, so the iterator advances by hand only when nothing
        // was removed.
        if ((*it)->poll()) it = launched_.erase(it);
        else ++it;
    }
    if (presentation_ == Presentation::HtmlViewProcess && htmlView_ && htmlView_->poll()) {
        // Read before the reset below, which destroys the process object.
        const bool failed = htmlView_->exitStatus() != 0;
        htmlView_.reset();
        presentation_ = Presentation::Hidden;
        // An HTML view that could not run (no web engine, no display for it) leaves
        // the page to our own text window.
        if (failed) showTextWindow();
    }
    if (closeRequested_) close();
    if (textWindow_) textWindow_->update();
}

}  // namespace tsv::editor
