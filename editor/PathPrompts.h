#pragma once
// The file chooser of an editor embedded in a host's window: where no file dialog can
// be had, each request gets a window of its own with a prompt for a typed path. The
// event loop that runs the editor runs the prompt too: retire() first, update() with
// the editor's window, poll() after it.
#include <memory>

#include "platform/ui/FileChooser.h"

namespace tsv::ui {
class SteadyClock;
class X11Connection;
class X11Window;
}  // namespace tsv::ui

namespace tsv::editor {

class PathPrompts {
public:
    // The connection and the clock outlive the prompts.
    PathPrompts(ui::X11Connection& connection, ui::SteadyClock& clock);
    ~PathPrompts();
    PathPrompts(const PathPrompts&) = delete;
    PathPrompts& operator=(const PathPrompts&) = delete;

    ui::FileChooser& chooser() { return chooser_; }
    // Closes the window of a prompt that was answered (it cannot go from inside its own
    // event handlers).
    void retire();
    // Draws the open prompt.
    void update();
    // Checks the file dialog.
    void poll() { chooser_.poll(); }

private:
    void prompt(const ui::FileChooser::Request& request, ui::FileChooser::Completion done);

    ui::X11Connection& connection_;
    ui::SteadyClock& clock_;
    std::unique_ptr<ui::X11Window> promptWindow_;
    std::unique_ptr<ui::X11Window> retiredPrompt_;
    ui::FileChooser chooser_;
};

}  // namespace tsv::editor
