/*
 * Spawns a program and gathers its result from two sources: a pipe for its output and waitpid for
 * its status. start() builds the object, then poll() or wait() drains the pipe and reaps the
 * process. The two ends are tracked separately, by outFd_ turning -1 and exited_ turning true,
 * because either may come first.
 */
#include "platform/ui/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace tsv::ui {

std::unique_ptr<ChildProcess> ChildProcess::start(const std::vector<std::string>& argv, bool captureOutput) {
    if (argv.empty() || argv[0].empty()) return nullptr;
    int pipeFds[2] = {-1, -1};
    // Close-on-exec keeps both pipe ends out of other spawned programs; the copy that dup2 puts on
    // the child's standard output stays open.
    if (captureOutput && pipe2(pipeFds, O_CLOEXEC) != 0) return nullptr;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (devNull >= 0) posix_spawn_file_actions_adddup2(&actions, devNull, STDIN_FILENO);
    if (captureOutput) posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (devNull >= 0) close(devNull);
    // The parent must drop its write end, or read() would never report end of output.
    if (captureOutput) close(pipeFds[1]);
    if (rc != 0) {
        if (captureOutput) close(pipeFds[0]);
        return nullptr;
    }
    if (captureOutput) fcntl(pipeFds[0], F_SETFL, fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<ChildProcess>(new ChildProcess(pid, captureOutput ? pipeFds[0] : -1));
}

ChildProcess::~ChildProcess() {
    if (outFd_ >= 0) close(outFd_);
    // A process still running is left to run (a browser opened for a link, say);
    // one that has ended is collected.
    if (!exited_) reap(false);
}

void ChildProcess::readOutput(bool block) {
    if (outFd_ < 0) return;
    if (block) fcntl(outFd_, F_SETFL, fcntl(outFd_, F_GETFL) & ~O_NONBLOCK);
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(outFd_, buffer, sizeof buffer);
        if (n > 0) {
            output_.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {   // end of output
            close(outFd_);
            outFd_ = -1;
        }
        // Nothing more to read for now (EAGAIN) or a read error also ends up here, with the
        // descriptor left open.
        return;
    }
}

void ChildProcess::reap(bool block) {
    if (exited_) return;
    int status = 0;
    pid_t r;
    do {
        // With WNOHANG a result of 0 means the process is still running, and exited_ stays false.
        r = waitpid(pid_, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid_) {
        exited_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else if (r < 0) {
        // Collected elsewhere (a host that reaps every child): nothing to wait for.
        exited_ = true;
        status_ = -1;
    }
}

bool ChildProcess::poll() {
    readOutput(false);
    reap(false);
    return exited_ && outFd_ < 0;
}

void ChildProcess::wait() {
    // Output comes first: a child blocked on a full pipe would never exit if it were waited for
    // before being read.
    readOutput(true);
    reap(true);
}

void ChildProcess::terminate() {
    // Once a process is reaped its pid may be reused, so only an uncollected one is signalled.
    if (!exited_) kill(pid_, SIGTERM);
    wait();
}

}  // namespace tsv::ui
