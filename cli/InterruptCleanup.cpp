#include "cli/InterruptCleanup.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "platform/files/OutputFile.h"

namespace tsv::cli {

namespace {

// On a terminal the progress bar may hold the line: the message starts a new one.
bool error_on_terminal = false;

void on_signal(int signal_number) {
    tsv::platform::OutputFile::remove_staged_files();
    const char* text = signal_number == SIGINT    ? "\ntessivar: interrupted (SIGINT)\n"
                       : signal_number == SIGTERM ? "\ntessivar: terminated (SIGTERM)\n"
                                                  : "\ntessivar: hung up (SIGHUP)\n";
    if (!error_on_terminal) ++text;
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    ::_exit(128 + signal_number);
}

}  // namespace

void InterruptCleanup::install() {
    error_on_terminal = ::isatty(STDERR_FILENO) != 0;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, s);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal the caller ignores (nohup, a background job's SIGINT) stays ignored.
        struct sigaction previous {};
        if (sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(s, &action, nullptr);
    }
}

}  // namespace tsv::cli
