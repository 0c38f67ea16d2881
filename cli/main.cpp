// tessivar: command-line renderer and tool for the Tessivar delay.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cli/CommandRegistry.h"
#include "cli/DiagnosticLines.h"
#include "cli/InterruptCleanup.h"
#include "cli/TerminalText.h"
#include "platform/files/OutputFile.h"

namespace {

const char* const kUsageLine = "usage: tessivar COMMAND [ARGS...]";

const char* const kCommonOptions =
    "\noption of every command:\n"
    "  --verbose              also show the effect's diagnostic lines on standard\n"
    "                         error (\"UnitWarpedLattice::SetOrder(N)\" when a\n"
    "                         loop filter changes its order)\n";

void print_overview() {
    std::printf("%s\n\n"
                "Tessivar is a stereo delay whose feedback loops run through bitmap-driven\n"
                "lattice filters. This tool renders audio through it and edits its bitmaps\n"
                "and preset banks.\n\ncommands:\n",
                kUsageLine);
    for (const auto* c : tsv::cli::CommandRegistry::instance().all())
        std::printf("  %-10s %s\n", c->name.c_str(), c->summary.c_str());
    std::printf("\n`tessivar COMMAND --help` describes one command; `tessivar --version` prints the version.\n");
    std::printf("%s", kCommonOptions);
}

// What the command printed must have arrived: a full disk or a closed pipe on standard
// output is an error like any other, unless the command's output file is already in
// place. Then the lost line is a warning, and the status says that OUT was written.
int finish(int status, const std::string& who) {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    const int error = errno;
    const bool written = status == 0 && tsv::platform::OutputFile::committed_a_file();
    std::fprintf(stderr, "%s: %scannot write standard output: %s%s\n", who.c_str(), written ? "warning: " : "",
                 error != 0 ? std::strerror(error) : "write error", written ? " (the output was written)" : "");
    return status == 0 && !written ? 1 : status;
}

// A standard stream the caller closed gets a stand-in that refuses every write, so that
// no file the command opens becomes "standard output" by taking its number.
void hold_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int stand_in = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (stand_in >= 0 && stand_in != fd) {
            ::dup2(stand_in, fd);
            ::close(stand_in);
        }
    }
}

int run(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "tessivar: missing command; %s (see tessivar --help)\n", kUsageLine);
        return 1;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        print_overview();
        return finish(0, "tessivar");
    }
    const auto* command = tsv::cli::CommandRegistry::instance().find(args[0] == "--version" ? "version" : args[0]);
    if (!command) {
        std::fprintf(stderr, "tessivar: unknown command '%s' (see tessivar --help)\n",
                     tsv::cli::TerminalText::escape(args[0]).c_str());
        return 1;
    }
    const std::string who = "tessivar " + command->name;
    std::vector<std::string> rest(args.begin() + 1, args.end());
    for (const auto& a : rest) {
        if (a == "--help" || a == "-h") {
            std::printf("%s%s", command->usage.c_str(), kCommonOptions);
            return finish(0, who);
        }
    }
    try {
        const int status = command->run(rest);
        tsv::cli::DiagnosticLines::flush();
        return finish(status, who);
    } catch (const std::exception& e) {
        tsv::cli::DiagnosticLines::flush();
        // Error texts quote the user's arguments: a newline or an escape sequence in one
        // is shown, not obeyed.
        std::fprintf(stderr, "%s: %s\n", who.c_str(), tsv::cli::TerminalText::escape(e.what()).c_str());
        return finish(1, who);
    }
}

}  // namespace

int main(int argc, char** argv) {
    hold_standard_streams();
    // Text for a file or a pipe stays in one buffer up to finish() where it fits: a
    // write that fails there leaves its reason in errno, while a flush that fails
    // inside a line of printf leaves none ("write error" instead of "No space left on
    // device", depending on where the text crossed the buffer's end).
    static char text_buffer[1 << 16];
    if (::isatty(STDOUT_FILENO) != 1) std::setvbuf(stdout, text_buffer, _IOFBF, sizeof text_buffer);
    tsv::cli::InterruptCleanup::install();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--verbose") tsv::cli::DiagnosticLines::set_verbose(true);
        else args.emplace_back(argv[i]);
    }
    return run(args);
}
