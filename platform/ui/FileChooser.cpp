/*
 * Runs one file request at a time, from start() to a single exit in finish(). The dialog process
 * is watched by poll(), which turns its exit status into a path, a cancellation or a fall back to
 * the prompt. busy_ stays true throughout, also while the prompt is open.
 */
#include "platform/ui/FileChooser.h"

#include <utility>

namespace tsv::ui {

namespace {
// zenity's exit codes: 0 chosen, 1 cancelled; anything else means it could not work
// (no display, an error), and the prompt takes over.
constexpr int kChosen = 0;
constexpr int kCancelled = 1;
}  // namespace

FileChooser::FileChooser(Prompt prompt, std::string dialogProgram)
    : prompt_(std::move(prompt)), program_(std::move(dialogProgram)) {}

FileChooser::~FileChooser() {
    if (process_ && !process_->hasExited()) process_->terminate();
}

std::vector<std::string> FileChooser::dialogArguments(const std::string& program, const Request& request) {
    std::vector<std::string> args{program, "--file-selection"};
    if (!request.title.empty()) args.push_back("--title=" + request.title);
    if (request.mode == Mode::Save) {
        args.push_back("--save");
        args.push_back("--confirm-overwrite");
        if (!request.suggestedName.empty()) args.push_back("--filename=" + request.suggestedName);
    }
    if (!request.filterPattern.empty()) {
        const std::string name = request.filterName.empty() ? request.filterPattern : request.filterName;
        // The form is name, bar, pattern, as in "PNG images | *.png"; without a name the pattern
        // serves as both.
        args.push_back("--file-filter=" + name + " | " + request.filterPattern);
        args.push_back("--file-filter=All files | *");
    }
    return args;
}

bool FileChooser::start(const Request& request, Completion completion) {
    if (busy_) return false;
    busy_ = true;
    request_ = request;
    completion_ = std::move(completion);
    process_ = ChildProcess::start(dialogArguments(program_, request), true);
    // With no dialog and no prompt, the completion runs with no path before start() returns true.
    if (!process_) fallBack();
    return true;
}

void FileChooser::poll() {
    if (!process_ || !process_->poll()) return;
    const int status = process_->exitStatus();
    // Copied because the reset below destroys the process object that owns the output.
    std::string out = process_->output();
    process_.reset();
    if (status == kChosen) {
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
        if (out.empty()) finish(std::nullopt);
        else finish(out);
    } else if (status == kCancelled) {
        finish(std::nullopt);
    } else {
        fallBack();
    }
}

void FileChooser::fallBack() {
    if (!prompt_) {
        finish(std::nullopt);
        return;
    }
    // The callback holds this, so the chooser must outlive an open prompt.
    prompt_(request_, [this](std::optional<std::string> path) { finish(std::move(path)); });
}

void FileChooser::finish(std::optional<std::string> path) {
    // The state is cleared before the call, so the completion can start the next request itself.
    Completion done = std::move(completion_);
    completion_ = nullptr;
    busy_ = false;
    if (done) done(std::move(path));
}

}  // namespace tsv::ui
