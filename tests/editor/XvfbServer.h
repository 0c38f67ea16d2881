#pragma once
// A private X server (Xvfb) for the tests that open windows.
#include <memory>
#include <string>

#include "platform/ui/ChildProcess.h"

namespace tsv::editor::test {

class XvfbServer {
public:
    // Null when Xvfb is not installed or does not come up.
    static std::unique_ptr<XvfbServer> start();
    ~XvfbServer();

    const std::string& display() const { return display_; }

private:
    XvfbServer(std::unique_ptr<ui::ChildProcess> process, std::string display)
        : process_(std::move(process)), display_(std::move(display)) {}
    std::unique_ptr<ui::ChildProcess> process_;
    std::string display_;
};

}  // namespace tsv::editor::test
