#include "editor/PathPrompts.h"

#include <optional>
#include <string>
#include <utility>

#include "platform/ui/PathPromptView.h"
#include "platform/ui/X11Window.h"

namespace tsv::editor {

PathPrompts::PathPrompts(ui::X11Connection& connection, ui::SteadyClock& clock)
    : connection_(connection),
      clock_(clock),
      chooser_([this](const ui::FileChooser::Request& r, ui::FileChooser::Completion done) { prompt(r, std::move(done)); }) {}

PathPrompts::~PathPrompts() = default;

void PathPrompts::retire() { retiredPrompt_.reset(); }

void PathPrompts::update() {
    if (promptWindow_) promptWindow_->update();
}

void PathPrompts::prompt(const ui::FileChooser::Request& request, ui::FileChooser::Completion done) {
    promptWindow_ = std::make_unique<ui::X11Window>(connection_, 0, ui::Size{440.0, 110.0}, request.title, clock_);
    // The prompt answers once: by a key, or by the window manager's close button.
    auto answered = std::make_shared<bool>(false);
    auto finish = [this, answered, done = std::move(done)](std::optional<std::string> path) {
        if (*answered) return;
        *answered = true;
        // Called from the prompt's own event handlers: the window goes at the next retire().
        retiredPrompt_ = std::move(promptWindow_);
        done(std::move(path));
    };
    auto* view = promptWindow_->setContentView(
        std::make_unique<ui::PathPromptView>(ui::Rect{0.0, 0.0, 440.0, 110.0}, request.title, request.suggestedName, finish));
    promptWindow_->makeFirstResponder(view);
    promptWindow_->setCloseHandler([finish]() { finish(std::nullopt); });
    promptWindow_->show();
}

}  // namespace tsv::editor
