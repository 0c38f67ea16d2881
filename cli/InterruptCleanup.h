#pragma once
// What the tool does on SIGINT, SIGTERM and SIGHUP: removes the hidden files of the
// outputs still being written (platform/files/OutputFile.h), says so on standard error
// and exits with 128 + the signal's number (130, 143, 129), as a shell reports it.
namespace tsv::cli {

class InterruptCleanup {
public:
    static void install();
};

}  // namespace tsv::cli
