#pragma once
// The built `tessivar` binary as a running process the test can watch, signal and
// wait for with a deadline: standard input from a file, standard output into a file or
// a pipe that is drained meanwhile, standard error into a file, an optional file size
// limit (RLIMIT_FSIZE, with SIGXFSZ ignored, so that writes fail with EFBIG as on a
// full disk). The child starts with default signal handling. A process still running
// when the object goes is killed.
#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <thread>
#include <vector>

namespace tsv::test {

class RunningCommand {
public:
    struct Streams {
        std::string in = "/dev/null";
        std::string out;  // a file; empty: a pipe, see output(); kClosed: no standard output
        std::string err = "/dev/null";
        rlim_t file_size_limit = RLIM_INFINITY;
        std::string folder;  // the working folder; empty: the test's
    };

    static constexpr const char* kClosed = "(closed)";

    RunningCommand(const std::vector<std::string>& args, const Streams& streams);
    ~RunningCommand();
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;

    pid_t pid() const { return pid_; }
    void send(int signal_number) const;
    // True when the process ended within the time.
    bool wait(double seconds);

    bool exited() const { return ended_ && exit_status_ >= 0; }
    int exit_status() const { return exit_status_; }    // -1 unless it exited
    int term_signal() const { return term_signal_; }    // 0 unless a signal ended it
    // What the process wrote to its standard output pipe (after wait()).
    const std::string& output();

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int exit_status_ = -1;
    int term_signal_ = 0;
    int pipe_ = -1;
    std::string output_;
    std::thread reader_;
};

}  // namespace tsv::test
