#include "tests/editor/XvfbServer.h"

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace tsv::editor::test {

std::unique_ptr<XvfbServer> XvfbServer::start() {
    // -displayfd picks a free display number and writes it to the given descriptor;
    // -noreset keeps the server from resetting (and refusing clients for a moment)
    // whenever the last client of one test has gone.
    auto process = ui::ChildProcess::start(
        {"Xvfb", "-displayfd", "1", "-screen", "0", "2560x1600x24", "-nolisten", "tcp", "-noreset"}, true);
    if (!process) return nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        process->poll();
        const std::string& out = process->output();
        const auto newline = out.find('\n');
        if (newline != std::string::npos) {
            const std::string display = ":" + out.substr(0, newline);
            if (Display* d = XOpenDisplay(display.c_str())) {
                XCloseDisplay(d);
                return std::unique_ptr<XvfbServer>(new XvfbServer(std::move(process), display));
            }
            break;
        }
        if (process->hasExited()) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    process->terminate();
    return nullptr;
}

XvfbServer::~XvfbServer() {
    if (process_) process_->terminate();
}

}  // namespace tsv::editor::test
