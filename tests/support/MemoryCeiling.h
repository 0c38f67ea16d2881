#pragma once
// Runs a piece of code in a forked child whose address space is capped (RLIMIT_AS) at
// what the child already uses plus a budget, and tells how it ended. The test process
// itself keeps its memory. Builds with AddressSanitizer or ThreadSanitizer reserve
// terabytes of address space up front, so a cap says nothing there: available() is
// false and callers skip.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>

namespace tsv::test {

class MemoryCeiling {
public:
    enum class Outcome { Passed, Failed, OutOfMemory, Crashed };

    static bool available() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
        return false;
#else
        return true;
#endif
#else
        return true;
#endif
    }

    // Runs body in a child capped at its current address space plus budget bytes.
    // Passed when body returns true, Failed when it returns false, OutOfMemory when it
    // throws std::bad_alloc, Crashed when the child dies otherwise (a signal, another
    // exception).
    static Outcome run(std::size_t budget, const std::function<bool()>& body) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child < 0) return Outcome::Crashed;
        if (child == 0) {
            struct rlimit limit;
            limit.rlim_cur = limit.rlim_max = address_space_in_use() + budget;
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(4);
            int code = 3;
            try {
                code = body() ? 0 : 1;
            } catch (const std::bad_alloc&) {
                code = 2;
            } catch (...) {
                code = 3;
            }
            ::_exit(code);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0) {
        }
        if (!WIFEXITED(status)) return Outcome::Crashed;
        switch (WEXITSTATUS(status)) {
            case 0: return Outcome::Passed;
            case 1: return Outcome::Failed;
            case 2: return Outcome::OutOfMemory;
            default: return Outcome::Crashed;
        }
    }

    static const char* name(Outcome outcome) {
        switch (outcome) {
            case Outcome::Passed: return "passed";
            case Outcome::Failed: return "failed";
            case Outcome::OutOfMemory: return "ran out of memory";
            default: return "crashed";
        }
    }

private:
    static std::size_t address_space_in_use() {
        std::size_t pages = 0;
        if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%zu", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    }
};

}  // namespace tsv::test
