#pragma once
// Asks the user for a file path without blocking the event loop: a file dialog in a
// separate process (zenity), or, when that cannot be had, a prompt of our own for a
// typed path.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ChildProcess.h"

namespace tsv::ui {

class FileChooser {
public:
    enum class Mode { Open, Save };

    struct Request {
        Mode mode = Mode::Open;
        std::string title;
        std::string filterName;       // "PNG images"; empty for no filter
        std::string filterPattern;    // "*.png"
        std::string suggestedName;    // Save: the proposed file name
    };

    // Receives the chosen path, or nothing when the user cancelled.
    using Completion = std::function<void(std::optional<std::string>)>;
    // Shows a prompt of our own for the request and calls the completion when done.
    using Prompt = std::function<void(const Request&, Completion)>;

    explicit FileChooser(Prompt prompt, std::string dialogProgram = "zenity");
    ~FileChooser();

    // Starts a request; false while an earlier one is still open.
    bool start(const Request& request, Completion completion);
    bool isBusy() const { return busy_; }
    // Checks the dialog process; the event loop calls it regularly.
    void poll();

    // The dialog program's arguments for a request.
    static std::vector<std::string> dialogArguments(const std::string& program, const Request& request);

private:
    void finish(std::optional<std::string> path);
    void fallBack();

    Prompt prompt_;
    std::string program_;
    std::unique_ptr<ChildProcess> process_;
    Request request_;
    Completion completion_;
    bool busy_ = false;
};

}  // namespace tsv::ui
