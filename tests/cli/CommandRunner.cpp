/*
 * Starts the tool directly, without a shell, waits for it to end and then reads back both captured
 * streams. The capture files have fixed names and are emptied at each start, so runs that share a
 * scratch folder must not overlap.
 */
#include "tests/cli/CommandRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tsv::test {

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

CommandRunner::CommandRunner(std::string scratch) : scratch_(std::move(scratch)) {}

CommandRunner::Result CommandRunner::run(const std::vector<std::string>& args) const {
    const std::string binary = TSV_CLI_BINARY;
    const std::string out_path = scratch_ + "/.stdout";
    const std::string err_path = scratch_ + "/.stderr";

    std::vector<char*> argv;
    std::vector<std::string> storage{binary};
    storage.insert(storage.end(), args.begin(), args.end());
    // Pointers are taken only once storage is complete, since a growing vector may move its
    // strings and leave them dangling.
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A tool that reads standard input meets its end at once.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number, so any nonzero value means failure.
    if (spawned != 0) throw std::runtime_error("cannot start " + binary);

    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    Result result;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    result.out = slurp(out_path);
    result.err = slurp(err_path);
    return result;
}

}  // namespace tsv::test
