#pragma once
// Runs the built `tessivar` binary with arguments and collects its exit status and
// both output streams (through files in a scratch folder, so nothing can block).
#include <string>
#include <vector>

namespace tsv::test {

class CommandRunner {
public:
    struct Result {
        int status = -1;  // exit status; -1 if the process did not exit normally
        std::string out;
        std::string err;
    };

    // scratch: an existing folder for the captured streams.
    explicit CommandRunner(std::string scratch);

    Result run(const std::vector<std::string>& args) const;

private:
    std::string scratch_;
};

}  // namespace tsv::test
