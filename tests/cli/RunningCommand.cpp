/*
 * Forks and executes the command-line binary, then follows it from the parent. The constructor
 * wires the child's streams before exec and, when no output file is named, starts a thread that
 * drains the pipe so a full pipe cannot stall the child. wait() polls for the end and records how
 * it came; output() and the destructor join the reader thread.
 */
#include "tests/cli/RunningCommand.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace tsv::test {

RunningCommand::RunningCommand(const std::vector<std::string>& args, const Streams& streams) {
    std::vector<std::string> storage{TSV_CLI_BINARY};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers refer into storage, so storage must not change from here until exec.
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);

    int fds[2] = {-1, -1};
    if (streams.out.empty() && ::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("cannot fork");
    if (pid_ == 0) {
        // Only async-signal-safe calls from here to exec.
        const int in = ::open(streams.in.c_str(), O_RDONLY);
        const bool closed = streams.out == RunningCommand::kClosed;
        const int out = streams.out.empty() ? fds[1] : ::open(closed ? "/dev/null" : streams.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(streams.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0) ::_exit(126);
        // Comes after the opens, so relative stream paths resolve against the test's folder, not
        // this one.
        if (!streams.folder.empty() && ::chdir(streams.folder.c_str()) != 0) ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // /dev/null was opened only so that the check above passes; descriptor 1 is then really
        // closed.
        if (streams.out == RunningCommand::kClosed) ::close(1);
        struct sigaction defaults {};
        defaults.sa_handler = SIG_DFL;
        // Ignored signals and the signal mask survive exec, so both are reset here.
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) ::sigaction(s, &defaults, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // Must follow the reset loop, which would otherwise restore SIGXFSZ to its default.
        if (streams.file_size_limit != RLIM_INFINITY) {
            const rlimit limit{streams.file_size_limit, streams.file_size_limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // The parent has to drop its write end, or read() would never report end of file.
    if (streams.out.empty()) {
        ::close(fds[1]);
        pipe_ = fds[0];
        reader_ = std::thread([this] {
            char buffer[1 << 16];
            for (;;) {
                const ssize_t n = ::read(pipe_, buffer, sizeof buffer);
                if (n <= 0) break;
                output_.append(buffer, static_cast<std::size_t>(n));
            }
        });
    }
}

RunningCommand::~RunningCommand() {
    if (!ended_) {
        ::kill(pid_, SIGKILL);
        wait(10.0);
    }
    if (reader_.joinable()) reader_.join();
    if (pipe_ >= 0) ::close(pipe_);
}

void RunningCommand::send(int signal_number) const { ::kill(pid_, signal_number); }

bool RunningCommand::wait(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!ended_) {
        int status = 0;
        // Polled before the deadline check, so even wait(0) notices a child that has already
        // ended.
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            ended_ = true;
            if (WIFEXITED(status)) exit_status_ = WEXITSTATUS(status);
            if (WIFSIGNALED(status)) term_signal_ = WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

const std::string& RunningCommand::output() {
    // Joining first makes the text complete and stops the reader appending while the caller reads.
    if (ended_ && reader_.joinable()) reader_.join();
    return output_;
}

}  // namespace tsv::test
