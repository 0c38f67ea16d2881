#pragma once
// A program run in a process of its own, started without a shell: the arguments go
// to it one by one, as they are. Its standard output can be collected without
// blocking, so an editor's event loop keeps running while the program works.
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace tsv::ui {

class ChildProcess {
public:
    // Starts argv[0] (looked up in PATH when it has no slash). Null when it cannot
    // be started.
    static std::unique_ptr<ChildProcess> start(const std::vector<std::string>& argv, bool captureOutput);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Reads what output is available and checks whether the process has ended;
    // true once it has ended (and its output has been read to the end).
    bool poll();
    bool hasExited() const { return exited_; }
    // The exit status (127 when the program could not be run, -1 for a signal).
    int exitStatus() const { return status_; }
    const std::string& output() const { return output_; }
    // Waits for the end (tests and short-lived helpers).
    void wait();
    // Ends the process (SIGTERM) and collects it.
    void terminate();

private:
    ChildProcess(pid_t pid, int outFd) : pid_(pid), outFd_(outFd) {}
    void readOutput(bool block);
    void reap(bool block);

    pid_t pid_;
    int outFd_;
    bool exited_ = false;
    int status_ = 0;
    std::string output_;
};

}  // namespace tsv::ui
